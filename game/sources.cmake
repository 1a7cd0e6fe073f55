# The game library's source files, relative to this folder (the program's
# main.cpp apart): the game library and the save fuzz target use this list.
set(GAME_SOURCES
  assets.cpp
  scene.cpp
  game_state.cpp
  keys.cpp
  sound_events.cpp
  table.cpp
  slot.cpp
  bonus.cpp
  frame.cpp
  main_loop.cpp
  program_icon.cpp
  icon_picture.cpp
  journal_format.cpp
  journal.cpp
  settings.cpp
  controls.cpp
  overlay.cpp
  guide.cpp
  hints.cpp
  language.cpp
  catalogue.cpp
)
# Signed arithmetic wraps (as the saved record's 32-bit counters always
# have), so no saved value can make an operation undefined. Public: code
# built against the game (its tests) computes the same way.
set(GAME_COMPILE_OPTIONS -fwrapv)
