#!/usr/bin/env bash
# End-to-end check of the game as a player uses it, under Xvfb with real key
# events: the window opens at the saved size (the largest layout the desktop
# has room for in a new game), a new game opens with the guide, which the
# first key closes without dropping a medal, Z
# drops medals (each press waited for on the credit shown), F12 saves and
# ends, and a restart resumes and ends (saving) on a held Escape. Start-up
# settings given on the command line open the window at their size and stay
# in the save; a bad one is refused with status 2 and leaves the save as it
# was. The checks wait for what the game draws, never for fixed times.
#   game_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
export SDL_AUDIODRIVER=dummy VADUVADOZ_LOG=1   # a start that fails shows the end of its log
cd "$work"
use_packs "$build"

credit() { save_field Savedata.dat credit; }

rm settings.ini   # a first start
"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
size=$(window_size "$window")
# A new game opens at the largest layout size the 1280 x 1024 desktop has room for.
[ "$size" = "1024x768" ] || { echo "FAIL: window $size, wanted 1024x768 for a new game"; exit 1; }
echo "ok: the window is $size"
wait_guide "$window" "$pid"
hold z   # closes the guide, and nothing else
wait_playing "$window" "$pid"
for i in 1 2 3; do press_for_credit "$window" z; done
hold F12
wait_end "$pid" 90
[ "$end_code" = 0 ] || { echo "FAIL: F12 ended with $end_code"; cat game.err; exit 1; }
[ -f Savedata.dat ] || { echo "FAIL: F12 wrote no Savedata.dat"; exit 1; }
[ "$(stat -c %s Savedata.dat)" = 28296 ] || { echo "FAIL: the save is not 28296 bytes"; exit 1; }
[ "$(credit)" = 497 ] || { echo "FAIL: credit $(credit) after three drops, wanted 497"; exit 1; }
echo "ok: the guide at a new game's start, closed by Z; three drops with Z and F12: credit 497 saved"

before=$(md5sum < Savedata.dat)
"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"   # played frames move the pusher: the save must change
key_event keydown Escape
wait_end "$pid" 90
key_event keyup Escape
[ "$end_code" = 0 ] || { echo "FAIL: Escape ended with $end_code"; cat game.err; exit 1; }
after=$(md5sum < Savedata.dat)
[ "$before" != "$after" ] || { echo "FAIL: Escape did not save the running game"; exit 1; }
[ "$(credit)" -ge 497 ] || { echo "FAIL: the restart did not resume the credit"; exit 1; }
echo "ok: restart resumed and a held Escape saved and ended"

kept=$(md5sum < Savedata.dat)
for bad in "--window 1280x720" "--medals shiny" "--window" "--fullscreen --bogus"; do
  status=0
  # shellcheck disable=SC2086
  "$game" $bad > game.out 2> game.err || status=$?
  [ "$status" = 2 ] || { echo "FAIL: '$bad' ended with $status, wanted 2"; exit 1; }
  grep -q "usage: vaduvadoz" game.err || { echo "FAIL: '$bad' gave no usage"; cat game.err; exit 1; }
  [ "$(md5sum < Savedata.dat)" = "$kept" ] || { echo "FAIL: '$bad' changed the save"; exit 1; }
done
echo "ok: bad settings refused with status 2, the save untouched"

# An output over one of the game's own files (named as it is, through a link,
# or one the game has not written yet) is refused with status 2.
ln -s Savedata.dat link.dat
cp Savedata.dat journal.dat
for bad in "--record Savedata.dat" "--record ./link.dat" "--screenshot settings.ini" "--record Log.txt" \
           "--replay journal.dat --save-to ../$(basename "$work")/Savedata.dat" "--demo 5 --screenshot Savedata.dat"; do
  status=0
  # shellcheck disable=SC2086
  "$game" $bad > game.out 2> game.err || status=$?
  [ "$status" = 2 ] || { echo "FAIL: '$bad' ended with $status, wanted 2"; exit 1; }
  grep -q "would write over" game.err || { echo "FAIL: '$bad' said nothing of it"; cat game.err; exit 1; }
  [ "$(md5sum < Savedata.dat)" = "$kept" ] && [ -L link.dat ] || { echo "FAIL: '$bad' changed the save"; exit 1; }
done
rm link.dat journal.dat
echo "ok: outputs over the save, the settings file or the log refused with status 2, the save untouched"

# Starts the game with ARGS..., checks its window is 800 x 600, plays, and F12.
play_at_800x600() {
  "$game" "$@" > game.out 2> game.err &
  pid=$!
  window=$(game_window "$pid")
  size=$(window_size "$window")
  [ "$size" = "800x600" ] || { echo "FAIL: window $size with '$*', wanted 800x600"; exit 1; }
  wait_playing "$window" "$pid"
  hold F12
  wait_end "$pid" 90
}
play_at_800x600 --window 800x600 --medals low-cost
[ "$(save_field Savedata.dat windowSizeOption)" = 1 ] && [ "$(save_field Savedata.dat medalModelOption)" = 1 ] ||
  { echo "FAIL: the settings were not kept in the save"; exit 1; }
play_at_800x600   # the next start, with the kept setting
echo "ok: --window 800x600 --medals low-cost opened 800 x 600 and held for the next start"
echo "1 passed, 0 failed"
