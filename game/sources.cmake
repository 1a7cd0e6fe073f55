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
)
