#!/usr/bin/env bash
# End-to-end check of the game as a player uses it, under Xvfb with real key
# events: the window opens at the saved size (640 x 480 for a new game), Z
# drops medals (each press waited for on the credit shown), F12 saves and
# ends, and a restart resumes and ends (saving) on a held Escape. The checks
# wait for what the game draws, never for fixed times.
#   game_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
export SDL_AUDIODRIVER=dummy
cd "$work"
use_packs "$build"

credit() { save_field Savedata.dat credit; }

"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = "640x480" ] || { echo "FAIL: window $size, wanted 640x480 for a new game"; exit 1; }
echo "ok: the window is $size"
wait_playing "$window" "$pid"
for i in 1 2 3; do press_for_credit "$window" z; done
hold F12
wait_end "$pid" 90
[ "$end_code" = 0 ] || { echo "FAIL: F12 ended with $end_code"; cat game.err; exit 1; }
[ -f Savedata.dat ] || { echo "FAIL: F12 wrote no Savedata.dat"; exit 1; }
[ "$(stat -c %s Savedata.dat)" = 28296 ] || { echo "FAIL: the save is not 28296 bytes"; exit 1; }
[ "$(credit)" = 497 ] || { echo "FAIL: credit $(credit) after three drops, wanted 497"; exit 1; }
echo "ok: three drops with Z and F12: credit 497 saved"

before=$(md5sum < Savedata.dat)
"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"   # played frames move the pusher: the save must change
xdotool keydown Escape
wait_end "$pid" 90
xdotool keyup Escape
[ "$end_code" = 0 ] || { echo "FAIL: Escape ended with $end_code"; cat game.err; exit 1; }
after=$(md5sum < Savedata.dat)
[ "$before" != "$after" ] || { echo "FAIL: Escape did not save the running game"; exit 1; }
[ "$(credit)" -ge 497 ] || { echo "FAIL: the restart did not resume the credit"; exit 1; }
echo "ok: restart resumed and a held Escape saved and ended"
echo "1 passed, 0 failed"
