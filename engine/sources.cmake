# The engine's source files by layer, relative to this folder. Each layer
# calls only the layers below it; engine/CMakeLists.txt builds one static
# library per layer and checks that each links with nothing from above.
#   app         start-up and shutdown, the message pump, the window, the
#               graphics stack's start, stop and restore
#   subsystems  files, input, graphics, text, model, sound
#   base        core (handles, log, allocator, run state and hooks, screen
#               settings, clock) and the platform layer
# The fuzz targets' instrumented copy of the engine is built from the union,
# ENGINE_SOURCES.
set(ENGINE_BASE_SOURCES
  core/engine_state.cpp
  core/handle.cpp
  core/log.cpp
  core/memory.cpp
  core/screen.cpp
  core/system_info.cpp
  core/time_random.cpp
  platform/audio/mixer.cpp
  platform/codec/codec.cpp
  platform/codec/deflate_stream.cpp
  platform/codec/picture_codecs.cpp
  platform/d3d9/d3d9_types.cpp
  platform/midi/midi_sequence.cpp
  platform/system/cp932_table.cpp
  platform/system/cpu_facts.cpp
  platform/system/text_paths.cpp
  platform/window/posted_events.cpp
)
set(ENGINE_SUBSYSTEM_SOURCES
  file/archive.cpp
  file/archive_format.cpp
  file/folders.cpp
  file/ini_reader.cpp
  file/plain_file_access.cpp
  file/stream.cpp
  file/whole_file.cpp
  input/devices.cpp
  graphics/draw2d.cpp
  graphics/frame.cpp
  graphics/graphics_device.cpp
  graphics/mesh_drawing.cpp
  graphics/image.cpp
  graphics/image_decode.cpp
  text/encoding.cpp
  text/font.cpp
  text/string.cpp
  model/camera.cpp
  model/math3d.cpp
  model/model.cpp
  model/model_base.cpp
  model/mqo_reader.cpp
  sound/music.cpp
  sound/sound.cpp
)
set(ENGINE_APP_SOURCES
  app/engine.cpp
  app/graphics_stack.cpp
  app/window.cpp
)

# The platform layer each system builds: the stand-ins over SDL2, OpenGL,
# FreeType and POSIX files that Linux and the browser share, each with its
# host's own files (*_linux, *_web), or Windows' own interfaces (*_win32).
set(ENGINE_POSIX_SOURCES
  platform/audio/mixer_device_sdl.cpp
  platform/d3d9/d3d9_adapter.cpp
  platform/d3d9/d3d9_device.cpp
  platform/d3d9/d3d9_draw.cpp
  platform/d3d9/d3d9_formats.cpp
  platform/d3d9/d3d9_program.cpp
  platform/d3d9/d3d9_resources.cpp
  platform/d3d9/d3d9_shaders.cpp
  platform/font/font_rasterizer.cpp
  platform/system/ini_text_inih.cpp
  platform/system/machine_facts_posix.cpp
  platform/system/plain_file_posix.cpp
  platform/window/platform_window.cpp
)
# Linux's own below the stand-ins it shares with the browser.
set(ENGINE_LINUX_HOST_SOURCES
  platform/font/font_match_fontconfig.cpp
  platform/midi/midi_player.cpp
  platform/system/machine_facts_linux.cpp
  platform/system/plain_file_linux.cpp
  platform/system/system_clock.cpp
  platform/system/workers_posix.cpp
  platform/window/window_host_linux.cpp
)
set(ENGINE_WINDOWS_SOURCES
  platform/audio/mixer_device_dsound.cpp
  platform/d3d9/d3d9_device_win32.cpp
  platform/font/font_rasterizer_gdi.cpp
  platform/midi/midi_player_win32.cpp
  platform/system/ini_text_inih.cpp
  platform/system/machine_facts_win32.cpp
  platform/system/plain_file_win32.cpp
  platform/system/system_clock_win32.cpp
  platform/system/workers_win32.cpp
  platform/window/platform_window_win32.cpp
)
# The browser's (Emscripten): the shared stand-ins over SDL2's browser
# back-ends and WebGL 2, with the music's recordings for the synthesizer,
# the bundled font and the page's files.
set(ENGINE_WEB_HOST_SOURCES
  platform/font/font_match_web.cpp
  platform/midi/midi_player_web.cpp
  platform/system/machine_facts_web.cpp
  platform/system/plain_file_web.cpp
  platform/system/system_clock_web.cpp
  platform/window/window_host_web.cpp
)
set(ENGINE_LINUX_SOURCES ${ENGINE_POSIX_SOURCES} ${ENGINE_LINUX_HOST_SOURCES})
set(ENGINE_WEB_SOURCES ${ENGINE_POSIX_SOURCES} ${ENGINE_WEB_HOST_SOURCES})
if(EMSCRIPTEN)
  list(APPEND ENGINE_BASE_SOURCES ${ENGINE_WEB_SOURCES})
elseif(WIN32)
  list(APPEND ENGINE_BASE_SOURCES ${ENGINE_WINDOWS_SOURCES})
else()
  list(APPEND ENGINE_BASE_SOURCES ${ENGINE_LINUX_SOURCES})
endif()
set(ENGINE_SOURCES ${ENGINE_BASE_SOURCES} ${ENGINE_SUBSYSTEM_SOURCES} ${ENGINE_APP_SOURCES})
