#!/usr/bin/env bash
# End-to-end check of the demonstration and of the packed assets: in a folder
# holding only the program's data.pack and image.pack, "--demo" plays by
# itself, writes its last frame with "--screenshot", and saves nothing; the
# picture shows the machine (bright and colourful, not a black screen).
# Closing the window of a demonstration still writes its last frame.
#   demo_e2e.sh GAME BUILD_FOLDER X11_CLOSE
set -euo pipefail
game=$1
build=$2
close=$3
source "$(dirname "$0")/common.sh"
play_in_work_folder "$build"

set +e
VADUVADOZ_LOG=0 timeout 120 "$game" --demo 12 --screenshot "$work/demo.png" > game.out 2> game.err
code=$?
set -e
[ "$code" = 0 ] || { echo "FAIL: the demonstration ended with $code"; cat game.err; exit 1; }
[ ! -e Savedata.dat ] || { echo "FAIL: the demonstration wrote Savedata.dat"; exit 1; }
[ ! -e Log.txt ] || { echo "FAIL: VADUVADOZ_LOG=0 wrote Log.txt"; exit 1; }
[ -s demo.png ] || { echo "FAIL: no screenshot"; exit 1; }
size=$(identify -format "%wx%h" demo.png)
[ "$size" = "1024x768" ] || { echo "FAIL: the screenshot is $size"; exit 1; }
mean=$(convert demo.png -colorspace Gray -format "%[fx:mean]" info:)
spread=$(convert demo.png -colorspace HSL -channel G -separate -format "%[fx:mean]" info:)
awk -v m="$mean" -v s="$spread" 'BEGIN { exit !(m > 0.2 && s > 0.2) }' ||
  { echo "FAIL: the screenshot looks empty (brightness $mean, saturation $spread)"; exit 1; }
echo "ok: the demonstration ran from the packs, saved nothing, and drew the machine (brightness $mean, saturation $spread)"

# The log is written only where VADUVADOZ_LOG says yes: "no", "false" or "00"
# leave it off (the last with a word on the terminal), "yes" writes it.
for value in no false 00 yes; do
  rm -f Log.txt
  VADUVADOZ_LOG=$value timeout 120 "$game" --demo 1 > game.out 2> game.err ||
    { echo "FAIL: the demonstration with VADUVADOZ_LOG=$value ended with $?"; cat game.err; exit 1; }
  if [ "$value" = yes ]; then
    [ -s Log.txt ] || { echo "FAIL: VADUVADOZ_LOG=yes wrote no log"; exit 1; }
  else
    [ ! -e Log.txt ] || { echo "FAIL: VADUVADOZ_LOG=$value wrote Log.txt"; exit 1; }
  fi
  [ "$value" != 00 ] || grep -q "VADUVADOZ_LOG=00 is no yes or no" game.err ||
    { echo "FAIL: VADUVADOZ_LOG=00 was not named"; cat game.err; exit 1; }
done
echo "ok: VADUVADOZ_LOG=no, false and 00 write no log, yes writes it"

# Without a sound device the start says once that the game plays silent,
# and names no effect it could not load.
SDL_AUDIODRIVER=no-such-driver timeout 120 "$game" --demo 1 > game.out 2> game.err ||
  { echo "FAIL: the demonstration without a sound device ended with $?"; cat game.err; exit 1; }
[ "$(grep -c "plays silent" game.err)" = 1 ] && ! grep -q "cannot load" game.err ||
  { echo "FAIL: without a sound device the start said:"; cat game.err; exit 1; }
echo "ok: without a sound device the start says once that the game plays silent"

"$game" --demo 600 --screenshot "$work/closed.png" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
"$close" "$window"
wait_end "$pid"
[ "$end_code" = 0 ] || { echo "FAIL: the closed demonstration ended with $end_code"; cat game.err; exit 1; }
[ -s closed.png ] || { echo "FAIL: closing the window wrote no screenshot"; exit 1; }
mean=$(convert closed.png -colorspace Gray -format "%[fx:mean]" info:)
awk -v m="$mean" 'BEGIN { exit !(m > 0.2) }' || { echo "FAIL: the screenshot at the close is dark ($mean)"; exit 1; }
echo "ok: closing the window wrote the last frame (brightness $mean)"

set +e
timeout 60 "$game" --demo x > /dev/null 2> bad.err
code=$?
set -e
[ "$code" = 2 ] || { echo "FAIL: a bad option ended with $code"; exit 1; }
for empty in --replay --record --screenshot; do
  code=0
  timeout 60 "$game" "$empty" "" > /dev/null 2> bad.err || code=$?
  [ "$code" = 2 ] || { echo "FAIL: $empty with an empty name ended with $code"; exit 1; }
done
code=0
timeout 60 "$game" --demo 5 --load missing.dat > /dev/null 2> bad.err || code=$?
[ "$code" = 1 ] && grep -q missing.dat bad.err || { echo "FAIL: --load of a missing save ended with $code"; cat bad.err; exit 1; }
echo "ok: a bad option, an empty file name and a missing save to load are refused"

# Damaged packs: the game names what it cannot load, and without a machine to
# draw it does not start (status 255) and leaves the save as it was.
mkdir damaged && cd damaged
"$build/vaduvadoz-sim" --frames 20 --save Savedata.dat > /dev/null
kept=$(md5sum < Savedata.dat)
for pack in "data.pack empty" "image.pack cut"; do
  read -r name how <<< "$pack"
  cp "$build/data.pack" "$build/image.pack" .
  if [ "$how" = empty ]; then : > "$name"; else head -c 4000 "$build/$name" > "$name"; fi
  code=0
  SDL_AUDIODRIVER=dummy timeout 120 "$game" > game.out 2> game.err || code=$?
  [ "$code" = 255 ] || { echo "FAIL: with $how $name the game ended with $code, wanted 255"; cat game.err; exit 1; }
  grep -q "cannot load ${name%.pack}" game.err && grep -q "cannot be drawn" game.err ||
    { echo "FAIL: with $how $name the game did not say what it could not load"; cat game.err; exit 1; }
  [ "$(md5sum < Savedata.dat)" = "$kept" ] || { echo "FAIL: with $how $name the save changed"; exit 1; }
done
cd "$work"
echo "ok: an empty data.pack and a cut image.pack are named on the terminal and the game does not start (255)"
