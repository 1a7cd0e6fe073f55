#!/usr/bin/env bash
# End-to-end check of the graphics stand-in's OpenGL ES 3.0 path (the one a
# browser's WebGL 2 takes) against its desktop OpenGL 3.3 path: the game's
# drawing of four states (a full table, reels stopping, the roulette of
# jackpot mode, the fever game's multiplier roulette) by the simulator's
# --picture, once in each, must agree within a mean difference of 0.1 % and
# a pixel count that only shading rounding explains, and the panel (2D
# pictures and text) must be the same pixels.
#   gles_e2e.sh VADUVADOZ_SIM BUILD_FOLDER
set -euo pipefail
source "$(dirname "$0")/own_network.sh"   # the simulator's engine takes the one-copy lock
sim=$(realpath "$1")
build=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen
fail() { echo "FAIL: $*"; exit 1; }

play() { "$sim" --frames 400000 --credit 99999 --hold A --aim sweep --space-when-asked --save "$@" > /dev/null; }
play "$work/table.dat" --frames 6000
play "$work/spin.dat" --until spin
play "$work/roulette.dat" --until roulette
play "$work/fever.dat" --until fever

cd "$build"   # the simulator draws with the assets of its working folder
for state in table spin roulette fever; do
  "$sim" --load "$work/$state.dat" --frames 1 --save - --picture "$work/$state-gl.png" > /dev/null ||
    fail "$state: the desktop path does not draw"
  VADUVADOZ_GL=es "$sim" --load "$work/$state.dat" --frames 1 --save - --picture "$work/$state-es.png" > /dev/null ||
    fail "$state: the OpenGL ES path does not draw (no OpenGL ES 3.0 context?)"
  mean=$(compare -metric MAE "$work/$state-gl.png" "$work/$state-es.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/' || true)
  pixels=$(compare -metric AE "$work/$state-gl.png" "$work/$state-es.png" null: 2>&1 || true)
  panel=$(compare -metric AE -extract 1024x188+0+580 "$work/$state-gl.png" "$work/$state-es.png" null: 2>&1 || true)
  echo "$state: mean difference $mean, $pixels pixels differ, $panel in the panel"
  awk -v m="$mean" 'BEGIN { exit !(m < 0.001) }' || fail "$state: the two paths differ by $mean"
  [ "$pixels" -lt 80000 ] || fail "$state: $pixels pixels differ"
  [ "$panel" = 0 ] || fail "$state: the panel differs in $panel pixels"
  # Not a blank picture drawn alike by both.
  colours=$(convert "$work/$state-es.png" -format '%k' info:)
  [ "$colours" -gt 1000 ] || fail "$state: the picture has only $colours colours"
done
echo "ok: the OpenGL ES path draws the four states as the desktop path does"
