#!/usr/bin/env bash
# End-to-end check of the autosave: a new game played with three drops saves
# itself within its first minute of play, with nothing asked; killed
# (SIGKILL, as a crash or a power cut ends it), it leaves that save whole, and
# the next start resumes it. A demonstration never saves. A save that cannot
# be written ends the run with status 1.
#   autosave_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
play_in_work_folder "$build"

# A demonstration plays past its first minute and leaves no save. (The
# minute is 1200 rule frames: under the sanitizers a frame can take longer
# than its 50 ms, and the waits below allow for that.)
"$game" --demo 65 > game.out 2> game.err ||
  { echo "FAIL: the demonstration ended with $?"; cat game.err; exit 1; }
[ ! -e Savedata.dat ] || { echo "FAIL: a demonstration wrote Savedata.dat"; exit 1; }
echo "ok: a 65-second demonstration left no save"

"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
for _ in 1 2 3; do press_for_credit "$window" z; done
saved_after_drops() { [ -s Savedata.dat ] && [ "$(save_field Savedata.dat credit)" -le 497 ]; }
POLL=1 wait_until 300 "autosave after the three drops" "$pid" saved_after_drops || exit 1
kill -KILL "$pid"
wait "$pid" 2> /dev/null || true
[ "$(stat -c %s Savedata.dat)" = 28296 ] || { echo "FAIL: the save left by the kill is $(stat -c %s Savedata.dat) bytes"; exit 1; }
credit=$(save_field Savedata.dat credit)
echo "ok: the game saved itself within a minute of play and a kill left that save whole (credit $credit)"

cp Savedata.dat autosaved.dat
"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
quit_with_f12 "$pid"
resumed=$(save_field Savedata.dat credit)
[ "$resumed" -ge "$credit" ] && [ "$resumed" -lt 500 ] ||
  { echo "FAIL: the autosave held credit $credit, the next start saved $resumed"; exit 1; }
echo "ok: the next start resumed the autosave (credit $resumed)"

# A save that cannot be written (its temporary file's name taken by a folder)
# ends the run with status 1, saying so, and the previous save stays.
mkdir Savedata.dat.tmp
kept=$(md5sum < Savedata.dat)
"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
hold F12
# The window says so before it closes: the notice alone on a black screen.
notice_shown() { mean_above "$window" 1024x80+0+320 0.01 && ! mean_above "$window" 1024x250+0+0 0.01; }
wait_until 30 "notice of the failed save in the window" "$pid" notice_shown || exit 1
wait_end "$pid" 90
[ "$end_code" = 1 ] || { echo "FAIL: a save that failed ended with $end_code, wanted 1"; cat game.err; exit 1; }
grep -q "could not save" game.err || { echo "FAIL: a save that failed said nothing"; cat game.err; exit 1; }
[ "$(md5sum < Savedata.dat)" = "$kept" ] || { echo "FAIL: the failed save changed the previous one"; exit 1; }
rmdir Savedata.dat.tmp
echo "ok: a save that could not be written ended with status 1 and kept the previous save"

# Settings that cannot be written (a folder, a FIFO in settings.ini's place)
# end the run with status 1 too, saying so; the save is written.
mv settings.ini settings.kept
for kind in folder fifo; do
  if [ "$kind" = folder ]; then mkdir settings.ini; else mkfifo settings.ini; fi
  "$game" --music-volume 40 > game.out 2> game.err &
  pid=$!
  window=$(game_window "$pid")
  wait_playing "$window" "$pid"
  hold F12
  wait_end "$pid" 90
  [ "$end_code" = 1 ] && grep -q "could not save .*settings.ini" game.err ||
    { echo "FAIL: settings.ini as a $kind: the run ended with $end_code"; cat game.err; exit 1; }
  rm -rf settings.ini
done
mv settings.kept settings.ini
echo "ok: settings that could not be written (a folder, a FIFO) ended the run with status 1"
echo "1 passed, 0 failed"
