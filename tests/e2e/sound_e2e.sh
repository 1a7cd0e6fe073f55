#!/usr/bin/env bash
# The game's mixed output over a scripted run (drops, and held drops long
# enough for medals to fall and pay) rendered to a file through SDL's disk
# audio driver: it must not be silent and must not clip; then a payout
# shower (the test keys T+F1 three times: 300 medals paid out) whose 40
# seconds of mix hold no sample at full scale.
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

# Full-scale samples (16-bit, +-32767 and -32768) in FILE from SECONDS on.
full_scale() {
  python3 -c 'import sys, array
a = array.array("h"); a.frombytes(open(sys.argv[1], "rb").read()[int(sys.argv[2]) * 176400:])
print(sum(1 for s in a if s >= 32767 or s <= -32767))' "$1" "$2"
}
mix_seconds() { [ -s "$1" ] && echo $(($(stat -c %s "$1") / 176400)) || echo 0; }
mixed_past() { [ "$(mix_seconds "$1")" -ge "$2" ]; }
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/shower.raw" "$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
key_event keydown t
for n in 1 2 3; do key_event key F1; sleep 0.2; done
key_event keyup t
from=$(mix_seconds shower.raw)
POLL=1 wait_until 300 "40 s of the payout's mix" "$pid" mixed_past shower.raw $((from + 40))
quit_with_f12 "$pid"
shower=$(sox -t raw -r 44100 -e signed -b 16 -c 2 shower.raw -n trim "$from" 40 stats 2>&1)
clipped=$(full_scale shower.raw "$from")
echo "payout shower: peak $(echo "$shower" | awk '/^Pk lev dB/ {print $4}') dBFS," \
     "RMS $(echo "$shower" | awk '/^RMS lev dB/ {print $4}') dB, $clipped samples at full scale"
[ "$clipped" = 0 ] || { echo "FAIL: the payout shower's mix clips"; exit 1; }
echo "1 passed, 0 failed"
