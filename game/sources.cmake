# The game's source files by room, relative to this folder (the program's
# shell/main.cpp apart). Each room calls only the rooms below it and the
# engine layers named for it; game/CMakeLists.txt builds one static library
# per room and checks that each links with nothing from above.
#   shell   the program: start-up, the frame loop and its pacing, settings,
#           the language chosen, the player's controls, the assets loaded
#   show    what the player sees and hears of the rules: the scene, the
#           overlay, hints, the guide, the texts by language, the effects
#           and music played
#   record  the rules on the disk: the save file, the autosave, the journal
#   rules   the machine: its record and working values and every step of a
#           rule frame, deterministic, over engine/core alone
set(GAME_RULES_SOURCES
  rules/game_state.cpp
  rules/keys.cpp
  rules/outside.cpp
  rules/table.cpp
  rules/slot.cpp
  rules/bonus.cpp
  rules/frame.cpp
)
set(GAME_RECORD_SOURCES
  record/save_file.cpp
  record/journal_format.cpp
  record/journal.cpp
)
set(GAME_SHOW_SOURCES
  show/assets.cpp
  show/catalogue.cpp
  show/language.cpp
  show/overlay.cpp
  show/scene.cpp
  show/sounds.cpp
  show/hints.cpp
  show/guide.cpp
)
set(GAME_SHELL_SOURCES
  shell/asset_loading.cpp
  shell/controls.cpp
  shell/icon_picture.cpp
  shell/language_choice.cpp
  shell/main_loop.cpp
  shell/pacing.cpp
  shell/program_icon.cpp
  shell/settings.cpp
)
set(GAME_SOURCES ${GAME_RULES_SOURCES} ${GAME_RECORD_SOURCES} ${GAME_SHOW_SOURCES} ${GAME_SHELL_SOURCES})
# Signed arithmetic wraps (as the saved record's 32-bit counters always
# have), so no saved value can make an operation undefined. Public: code
# built against the game (its tests) computes the same way.
set(GAME_COMPILE_OPTIONS -fwrapv)
