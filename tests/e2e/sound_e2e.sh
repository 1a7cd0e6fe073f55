#!/usr/bin/env bash
# The game's mixed output over a scripted run (drops, and held drops long
# enough for medals to fall and pay) rendered to a file through SDL's disk
# audio driver: it must not be silent and must not clip.
#   sound_e2e.sh GAME IMAGE_FOLDER
set -euo pipefail
game=$1
image=$2
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
unset SDL_VIDEODRIVER
work=$(mktemp -d)
# A game left running would hold the single-instance lock for the next check:
# end it and wait until it has gone.
cleanup() {
  for p in $(jobs -p); do
    kill "$p" 2>/dev/null || true
    timeout 30 tail --pid="$p" -f /dev/null 2>/dev/null || kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp -r "$image" image
hold() { xdotool keydown "$1"; sleep "${2:-0.2}"; xdotool keyup "$1"; sleep 0.2; }

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/mix.raw" "$game" > game.out 2> game.err &
pid=$!
timeout 90 xdotool search --sync --name "vaduvadoz" > /dev/null || { echo "FAIL: no window (game $(kill -0 "$pid" 2>/dev/null && echo running || echo ended))"; cat game.err; exit 1; }
sleep 1
for i in 1 2 3; do hold z; hold x; done
hold a 4
hold F12
timeout 90 tail --pid="$pid" -f /dev/null || true
stats=$(sox -t raw -r 44100 -e signed -b 16 -c 2 mix.raw -n stats 2>&1)
peak=$(echo "$stats" | awk '/^Pk lev dB/ {print $4}')
rms=$(echo "$stats" | awk '/^RMS lev dB/ {print $4}')
echo "mix: peak ${peak} dBFS, RMS ${rms} dB"
awk -v p="$peak" -v r="$rms" 'BEGIN { exit !(p < -0.1 && r > -40) }' || { echo "FAIL: silent or clipped"; exit 1; }
echo "1 passed, 0 failed"
