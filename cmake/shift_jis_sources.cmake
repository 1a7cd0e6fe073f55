# The string literals of the engine and the game are Shift_JIS in the
# program. GCC compiles the UTF-8 sources so (-fexec-charset=CP932, set by
# the top CMakeLists.txt); Clang (the browser's Emscripten, the fuzz build)
# has no Shift_JIS execution character set, and compiles copies of the
# sources whose literals beyond ASCII are written as octal escapes of their
# Shift_JIS bytes (vaduvadoz-cp932 literals). Both give the same program.
#
# vaduvadoz_compiled_sources(OUT SOURCE...): the files to compile for the
# sources (absolute paths): the sources themselves under GCC, their copies
# under Clang, made by VADUVADOZ_CP932_TOOL (a Linux build's vaduvadoz-cp932).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(VADUVADOZ_SHIFT_JIS_COPIES ON)
  if(NOT EXISTS "${VADUVADOZ_CP932_TOOL}")
    message(FATAL_ERROR "VADUVADOZ_CP932_TOOL (${VADUVADOZ_CP932_TOOL}) must name a Linux build's vaduvadoz-cp932")
  endif()
else()
  set(VADUVADOZ_SHIFT_JIS_COPIES OFF)
endif()

function(vaduvadoz_compiled_sources out)
  if(NOT VADUVADOZ_SHIFT_JIS_COPIES)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/.. ABSOLUTE)
  set(copies)
  foreach(source ${ARGN})
    file(RELATIVE_PATH relative ${root} ${source})
    set(copy ${CMAKE_BINARY_DIR}/sjis/${relative})
    get_filename_component(folder ${copy} DIRECTORY)
    add_custom_command(OUTPUT ${copy}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${VADUVADOZ_CP932_TOOL} literals ${source} ${copy}
      DEPENDS ${source} ${VADUVADOZ_CP932_TOOL}
      VERBATIM)
    list(APPEND copies ${copy})
  endforeach()
  set(${out} ${copies} PARENT_SCOPE)
endfunction()
