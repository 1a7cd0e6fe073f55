#!/usr/bin/env bash
# The game's mixed output over a scripted run (drops, and held drops long
# enough for medals to fall and pay) rendered to a file through SDL's disk
# audio driver: it must not be silent and must not clip.
#   sound_e2e.sh GAME IMAGE_FOLDER
set -euo pipefail
game=$1
image=$2
source "$(dirname "$0")/common.sh"
cd "$work"
cp -r "$image" image
cp "$image/../data.pack" .   # the machine's models: without them the game does not start

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/mix.raw" "$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
for i in 1 2 3; do press_for_credit "$window" z; press_for_credit "$window" x; done
hold a 4
quit_with_f12 "$pid"
stats=$(sox -t raw -r 44100 -e signed -b 16 -c 2 mix.raw -n stats 2>&1)
peak=$(echo "$stats" | awk '/^Pk lev dB/ {print $4}')
rms=$(echo "$stats" | awk '/^RMS lev dB/ {print $4}')
echo "mix: peak ${peak} dBFS, RMS ${rms} dB"
awk -v p="$peak" -v r="$rms" 'BEGIN { exit !(p < -0.1 && r > -40) }' || { echo "FAIL: silent or clipped"; exit 1; }
echo "1 passed, 0 failed"
