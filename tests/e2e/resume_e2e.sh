#!/usr/bin/env bash
# End-to-end check that the game resumes a save as a player would: a save
# made by the simulator in jackpot mode (a roulette ball rolling) comes back
# in jackpot mode, and a table full of medals comes back with the same medals
# where they were (F12 saves again after a moment of play).
#   resume_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
export SDL_AUDIODRIVER=dummy
cd "$work"
use_packs "$build"

word() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }
# Occupied slots and their x, z (integers) as "slot x z" lines.
medals() {
  paste <(od -An -v -t d4 -w4 -j 44 -N 4000 "$1") <(od -An -v -t f4 -w4 -j 8044 -N 4000 "$1") \
        <(od -An -v -t f4 -w4 -j 16044 -N 4000 "$1") | awk '$1 != 0 { printf "%d %d %d\n", NR - 1, $2, $3 }'
}
play_then_f12() {
  "$game" > game.out 2> game.err &
  local pid=$!
  game_window "$pid" > /dev/null
  sleep "$1"
  quit_with_f12 "$pid"
}
sim() { "$build/vaduvadoz-sim" --credit 99999 --hold A --aim sweep --space-when-asked "$@" > /dev/null; }

sim --frames 400000 --until roulette --save Savedata.dat
state=$(word Savedata.dat 28288)
play_then_f12 2
after=$(word Savedata.dat 28288)
[ "$after" -ge 11 ] && [ "$after" -le 18 ] || { echo "FAIL: saved in slot state $state, resumed into $after"; exit 1; }
echo "ok: a save in jackpot mode (slot state $state) resumed in jackpot mode (slot state $after)"

sim --frames 1200 --save Savedata.dat
medals Savedata.dat > before.txt
play_then_f12 1.5
medals Savedata.dat > after.txt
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
