#!/usr/bin/env bash
# End-to-end check of --fullscreen on two desktops, each its own Xvfb: on a
# 1024 x 768 screen (the game's own mode) the game covers the whole screen
# and draws its table there; on a 1280 x 1024 screen (no such mode) it falls
# back to a window of the saved size, centred, as the engine always has. In
# both the setting stays in the save for later starts.
#   fullscreen_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
if [ -z "${E2E_SCREEN:-}" ]; then
  for screen in 1024x768 1280x1024; do
    env -u DISPLAY E2E_SCREEN=$screen "$0" "$@"
  done
  echo "1 passed, 0 failed"
  exit 0
fi
game=$1
build=$2
source "$(dirname "$0")/common.sh"
export SDL_AUDIODRIVER=dummy
cd "$work"
use_packs "$build"

# The window's place and size as X,Y,WIDTHxHEIGHT.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                          /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y "," w "x" h}'
}

case $E2E_SCREEN in
  1024x768) wanted=0,0,1024x768 what="full screen" ;;
  *) wanted=320,272,640x480 what="a centred 640 x 480 window" ;;   # a new game's window size
esac
"$game" --fullscreen > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
geometry=$(window_geometry "$window")
[ "$geometry" = "$wanted" ] ||
  { echo "FAIL: on a $E2E_SCREEN screen --fullscreen gave $geometry, wanted $wanted"; exit 1; }
press_for_credit "$window" z
quit_with_f12 "$pid"
[ "$(save_field Savedata.dat screenModeOption)" = 1 ] || { echo "FAIL: --fullscreen was not kept in the save"; exit 1; }
echo "ok: on a $E2E_SCREEN screen --fullscreen played in $what and was kept in the save"
