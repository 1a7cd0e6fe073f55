#!/usr/bin/env bash
# End-to-end check of journals: the game records a run played with real keys
# (from a save in a press challenge, so the rules read the clock and the
# effects), and the save it writes on F12, the save its replay in the window
# reaches (--save-to) and the save the simulator's replay reaches are the
# same bytes. A journal made by the simulator replays in the window to the
# simulator's save, whatever keys the player presses meanwhile, and the
# demonstration plays it the same; F12 ends a replay early; no replay touches
# the player's save; a recording killed in play still replays; a second copy
# started meanwhile touches none of the first one's files.
#   replay_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
play_in_work_folder "$build"

same() {   # same FILE... : all the same bytes
  local first=$1 f
  shift
  for f in "$@"; do
    cmp -s "$first" "$f" || { echo "FAIL: $first and $f differ"; "$build/vaduvadoz-sim" --fields "$first" > a.txt;
                              "$build/vaduvadoz-sim" --fields "$f" > b.txt; diff a.txt b.txt | head -20; exit 1; }
  done
}

# Replays JOURNAL in the window to the end, writing the record reached to
# SAVE. The replay ends on its own: what it wrote is the result, with no need
# to find its window in time.
replay_in_window() {
  "$game" --replay "$1" --save-to "$2" --screenshot replay.png > game.out 2> game.err &
  local pid=$!
  wait_end "$pid" 300
  [ "$end_code" = 0 ] || { echo "FAIL: the replay of $1 ended with $end_code"; cat game.err; exit 1; }
}

# 1. A run recorded by the game. Whether an effect is still playing when the
# rules ask depends on how fast the machine plays the frames against the sound
# device: a run that found none is recorded again, up to three times; under
# the sanitizers, whose frames are slow, such a run is accepted.
record_run() {
  sim --frames 400000 --tap Space/2 --until challenge --save Savedata.dat
  "$game" --record game.journal > game.out 2> game.err &
  pid=$!
  window=$(game_window "$pid")
  wait_playing "$window" "$pid"
  for key in z x z; do
    press_for_credit "$window" "$key"
    hold space   # the challenge's presses (they change no credit to wait for)
  done
  hold_for_credit "$window" 3 a Left
  quit_with_f12 "$pid"
  grep -q "frames recorded" game.err || { echo "FAIL: the game did not say what it recorded"; cat game.err; exit 1; }
  cp Savedata.dat recorded.dat
  replay_in_window game.journal window.dat
  "$build/vaduvadoz-sim" --replay game.journal --save simulated.dat > sim.out
  read -r clocks effects busy < <(sed -n 's/^journal: .* frames, \([0-9]*\) clock readings, \([0-9]*\) effect readings (\([0-9]*\) busy)/\1 \2 \3/p' sim.out)
}
for attempt in 1 2 3; do
  record_run
  [ "${clocks:-0}" -gt 0 ] || { echo "FAIL: the recorded run read the clock ${clocks:-0} times"; exit 1; }
  [ "${busy:-0}" -gt 0 ] && break
  if [ -n "${LSAN_OPTIONS:-}" ]; then   # the sanitizer build (its tests get LeakSanitizer's options)
    echo "note: under the sanitizers no effect was found playing (frames too slow against the sound device)"
    break
  fi
  [ "$attempt" -lt 3 ] || { echo "FAIL: the recorded run found no effect playing, three times"; exit 1; }
  echo "note: the recorded run found no effect playing; recording again"
done
same recorded.dat window.dat simulated.dat
same recorded.dat Savedata.dat
[ -s replay.png ] || { echo "FAIL: the replay wrote no screenshot"; exit 1; }
frames=$(sed -n 's/.* \([0-9]*\) frames replayed.*/\1/p' game.err)
echo "ok: a run recorded by the game ($frames frames, $clocks clock and $effects effect readings, $busy of them busy):"
echo "    its save, the window's replay and the simulator's replay agree"

# 2. A journal made by the simulator, from the challenge save, replayed in the
# window while the player presses keys that must not count. It lasts a minute,
# so that the keys are pressed while it plays even when its window takes long
# to be found.
sim --frames 400000 --tap Space/2 --until challenge --save challenge.dat
"$build/vaduvadoz-sim" --load challenge.dat --frames 1200 --tap Z/9 --tap Space/3@0-120 --hold S@150-200 \
  --record sim.journal --save simulated.dat > /dev/null
"$game" --replay sim.journal --save-to window.dat > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
for key in x z a Right; do hold "$key" 0.3; done
wait_end "$pid" 300
[ "$end_code" = 0 ] || { echo "FAIL: the replay ended with $end_code"; cat game.err; exit 1; }
"$build/vaduvadoz-sim" --replay sim.journal --save resimulated.dat > /dev/null
same simulated.dat window.dat resimulated.dat
same recorded.dat Savedata.dat
echo "ok: a journal made by the simulator replays in the window to the same save, the player's keys ignored"

# The demonstration plays a journal's keys instead of its own (it ends with the journal here).
"$game" --demo 600 --replay sim.journal --save-to demo.dat > game.out 2> game.err &
pid=$!
wait_end "$pid" 300
[ "$end_code" = 0 ] || { echo "FAIL: the demonstration of a journal ended with $end_code"; cat game.err; exit 1; }
same simulated.dat demo.dat
same recorded.dat Savedata.dat
echo "ok: the demonstration played the journal's keys to the same save"

# 3. F12 ends a replay early; what it reached is written, the save is not.
"$build/vaduvadoz-sim" --frames 2400 --tap Z/9 --record long.journal --save - > /dev/null
"$game" --replay long.journal --save-to early.dat > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
quit_with_f12 "$pid"
played=$(sed -n 's/.* \([0-9]*\) frames replayed.*/\1/p' game.err)
[ -n "$played" ] && [ "$played" -lt 2400 ] || { echo "FAIL: F12 did not end the replay early"; cat game.err; exit 1; }
[ -s early.dat ] || { echo "FAIL: no record written at the replay's end"; exit 1; }
same recorded.dat Savedata.dat
echo "ok: F12 ended a replay after $played of 2400 frames"

# 4. A recording killed in play replays up to its last checkpoint, saying so.
"$game" --record killed.journal > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
press_for_credit "$window" z
press_for_credit "$window" z
kill -9 "$pid"
wait_end "$pid" 60
"$build/vaduvadoz-sim" --replay killed.journal --save killed.dat > sim.out 2> sim.err ||
  { echo "FAIL: the killed recording does not replay"; cat sim.err; exit 1; }
grep -q "cut off after frame" sim.err || { echo "FAIL: the cut was not told"; cat sim.err; exit 1; }
echo "ok: a recording killed in play replays: $(sed -n 's/^vaduvadoz-sim: //p' sim.err)"

# 5. A second copy started while a recording plays is refused before it opens
# or writes anything: the first copy's journal, save, backup and settings stay
# as they were, and the journal replays.
"$game" --record first.journal > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
press_for_credit "$window" z
files() { md5sum Savedata.dat* settings.ini 2> /dev/null; }
files > files-before.txt
journal_before=$(stat -c %s first.journal)
status=0
"$game" --record first.journal --window 800x600 --music-volume 7 > second.out 2> second.err || status=$?
[ "$status" = 255 ] && grep -q "another copy" second.err ||
  { echo "FAIL: the second copy ended with $status"; cat second.err; exit 1; }
files > files-after.txt
diff files-before.txt files-after.txt || { echo "FAIL: the refused second copy changed the first one's files"; exit 1; }
[ "$(stat -c %s first.journal)" -ge "$journal_before" ] && [ "$journal_before" -gt 0 ] ||
  { echo "FAIL: the refused second copy cut the first one's journal ($journal_before bytes before)"; exit 1; }
quit_with_f12 "$pid"
"$build/vaduvadoz-sim" --replay first.journal --save first-replayed.dat > /dev/null 2> sim.err ||
  { echo "FAIL: the first copy's journal does not replay"; cat sim.err; exit 1; }
same Savedata.dat first-replayed.dat
echo "ok: a second copy is refused (status 255) and leaves the first one's journal, save and settings as they were"

# 6. A journal that is not one is refused before any window opens.
status=0
"$game" --replay recorded.dat > game.out 2> game.err || status=$?
[ "$status" = 1 ] && grep -q "not a journal" game.err || { echo "FAIL: a save given as a journal: $status"; cat game.err; exit 1; }
echo "ok: a file that is not a journal is refused"

# 7. A recording or a screenshot that cannot be written (the disk full: the
# game's files may not grow, its messages go to a pipe) ends with status 1
# and says why, and the screenshot leaves no file cut short; a device as
# either is refused at the start.
{ (trap '' XFSZ; ulimit -f 0; exec "$game" --demo 2 --record full.journal --screenshot full.png) 2>&1 ||
  echo "ended with status $?"; } | cat > game.err
grep -q "journal full.journal could not be written" game.err && grep -q "no screenshot written" game.err &&
  grep -q "ended with status 1" game.err ||
  { echo "FAIL: a journal and a screenshot that could not be written ended so:"; cat game.err; exit 1; }
[ ! -e full.png ] || { echo "FAIL: the screenshot that could not be written left $(stat -c %s full.png) bytes"; exit 1; }
for option in --record --screenshot; do
  status=0
  "$game" --demo 2 "$option" /dev/full > game.out 2> game.err || status=$?
  [ "$status" = 1 ] && grep -q "not a file" game.err ||
    { echo "FAIL: $option /dev/full ended with $status"; cat game.err; exit 1; }
done
echo "ok: a recording and a screenshot that could not be written end with status 1; a device is refused at the start"

# 8. Every file option takes a name as the player types it, Japanese or
# accented, in the folder the game runs from (the build folder's way).
"$build/vaduvadoz-sim" --load challenge.dat --frames 100 --hold A --record 記録.journal --save 期待.dat > /dev/null
"$game" --replay 記録.journal --save-to 終了.dat --screenshot 'écran 画面.png' > game.out 2> game.err &
pid=$!
wait_end "$pid" 300
[ "$end_code" = 0 ] || { echo "FAIL: a replay under Japanese names ended with $end_code"; cat game.err; exit 1; }
same 期待.dat 終了.dat
[ -s 'écran 画面.png' ] || { echo "FAIL: no screenshot under its accented name"; ls; exit 1; }
"$game" --demo 2 --load 期待.dat --record démo.journal > game.out 2> game.err &
pid=$!
wait_end "$pid" 300
[ "$end_code" = 0 ] || { echo "FAIL: a demonstration under accented names ended with $end_code"; cat game.err; exit 1; }
"$build/vaduvadoz-sim" --replay démo.journal --save - > /dev/null 2> sim.err ||
  { echo "FAIL: the journal under an accented name does not replay"; cat sim.err; exit 1; }
echo "ok: --replay, --save-to, --screenshot, --load and --record take Japanese and accented names"
echo "1 passed, 0 failed"
