#!/usr/bin/env bash
# End-to-end check that the game resumes a save as a player would: saves made
# by the simulator in the middle of a spin, of the fever game and of jackpot
# mode come back in that sequence with its music (the pieces replaced by
# tones of their own pitch, heard in the mix), each started as a sound save
# (no damage note, nothing set aside), as is an hour of play, and a table full of medals
# comes back with the same medals where they were (F12 saves again after a
# moment of play).
#   resume_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
cd "$work"
use_tone_music "$build"

# Plays for SECONDS once the music is heard (the loading can be long under
# the sanitizers: up to three minutes), then F12.
play_then_f12() {
  rm -f mix.raw
  start_with_mix "$work/mix.raw"
  wait_music "$game_pid" mix.raw
  sleep "$1"
  quit_with_f12 "$game_pid"
}

# The start took the save as sound: said nothing of damage, set nothing aside.
started_sound() {
  ! grep -q 'damaged' game.err || { echo "FAIL: $1: the start called the save damaged:"; cat game.err; exit 1; }
  ! compgen -G 'Savedata.dat.damaged-*' > /dev/null || { echo "FAIL: $1: the save was set aside"; ls; exit 1; }
}

# An hour of play with board steps, lifts and fever games.
"$build/vaduvadoz-sim" --seed 1 --credit 1000 --tap Z/3 --space-when-asked --frames 72000 --save Savedata.dat > /dev/null
[ "$(save_field Savedata.dat boardPosition)" -lt 0 ] || { echo "FAIL: the hour of play took no board step"; exit 1; }
play_then_f12 1.5
started_sound "an hour of play"
echo "ok: an hour of play (board at $(save_field Savedata.dat boardPosition)) starts as a sound save"

# name, simulator stop, music expected, slot states accepted after the resume
while read -r name until music states; do
  sim --frames 400000 --until "$until" --save Savedata.dat
  before=$(save_field Savedata.dat slotState)
  stockBefore=$(save_field Savedata.dat stock)
  play_then_f12 1.5
  after=$(save_field Savedata.dat slotState)
  heard=$(music_in_mix mix.raw 0.6)
  started_sound "$name"
  [[ " $states " == *" $after "* ]] || { echo "FAIL: $name saved in slot state $before, resumed into $after"; exit 1; }
  [ "$(save_field Savedata.dat stock)" -ge "$stockBefore" ] || { echo "FAIL: $name: the resumed game spun again"; exit 1; }
  [ "$heard" = "$music" ] || { echo "FAIL: $name: music $heard heard, music $music expected"; exit 1; }
  echo "ok: $name (slot state $before) resumed in slot state $after with music $heard"
done <<'CASES'
spin spin 3 3 4 5 6 7 8 10 11 19
jackpot-mode roulette 1 11 12 13 14 15 16 17 18
fever fever-time 4 19
CASES

sim --frames 1200 --save Savedata.dat
save_medals Savedata.dat > before.txt
play_then_f12 1.5
save_medals Savedata.dat > after.txt
count_before=$(wc -l < before.txt)
count_after=$(wc -l < after.txt)
# Slots present in both saves, "x z x' z'" per slot (no sort order needed).
pairs() { awk 'NR == FNR { x[$1] = $2; z[$1] = $3; next } ($1 in x) { print x[$1], z[$1], $2, $3 }' before.txt after.txt; }
moved=$(pairs | awk '{ d = ($1 - $3) ^ 2 + ($2 - $4) ^ 2; if (d > 40 * 40) n++ } END { print n + 0 }')
shared=$(pairs | wc -l)
[ "$count_before" -gt 50 ] || { echo "FAIL: the simulator left only $count_before medals"; exit 1; }
[ "$shared" -ge $((count_before * 9 / 10)) ] && [ "$moved" -le $((count_before / 10)) ] ||
  { echo "FAIL: $count_before medals saved, $count_after resumed, $shared in the same slots, $moved moved far"; exit 1; }
echo "ok: $count_before medals saved, $shared resumed in their slots, $moved moved more than a medal's width"
