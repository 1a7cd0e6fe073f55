#!/usr/bin/env bash
# End-to-end check of the Windows build under Wine (run by scripts/test-windows
# with its Wine prefix and wineserver): the game starts and plays, Z drops
# three medals (each waited for on the credit shown) and a click a fourth, M
# mutes (kept in settings.ini), F12 saves and ends; resized, the window shows
# the picture between bars, and F11 covers the screen; the
# save is the Linux build's format (its simulator reads the credit), and each
# build reads the other's saves; cmake --install of the Windows build.
#   windows_e2e.sh WINDOWS_BUILD_FOLDER LINUX_BUILD_FOLDER
set -euo pipefail
windows=$(realpath "$1")
build=$(realpath "$2")
source "$(dirname "$0")/common.sh"
cd "$work"
use_packs "$build"

wine "$windows/vaduvadoz.exe" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
echo "ok: the window is $(window_size "$window")"
wait_playing "$window" "$pid"
for _ in 1 2 3; do press_for_credit "$window" z; done
# A click over the table (the picture's 300, 400 in a 640 x 480 window) drops one more.
xdotool mousemove --window "$window" 187 250
before=$(screen_part "$window" "$credit_digits")
xdotool click 1
wait_changed "$window" "$credit_digits" "$before"
hold m
hold F12
wait_end "$pid" 90
[ "$end_code" = 0 ] || { echo "FAIL: F12 ended with $end_code"; cat game.err; exit 1; }
[ -f Savedata.dat ] || { echo "FAIL: F12 wrote no Savedata.dat"; exit 1; }
[ "$(stat -c %s Savedata.dat)" = 28296 ] || { echo "FAIL: the save is not 28296 bytes"; exit 1; }
credit=$(save_field Savedata.dat credit)
[ "$credit" = 496 ] || { echo "FAIL: credit $credit after three drops and a click, wanted 496"; exit 1; }
grep -q '^mute = yes' settings.ini || { echo "FAIL: M was not kept in settings.ini"; exit 1; }
echo "ok: three drops with Z, one with a click, M and F12: credit 496 saved, the mute in settings.ini"

# The window resized to 1000 x 500 shows the 4:3 picture between bars; F11
# makes a borderless window over the whole 1280 x 1024 screen, the picture
# 1280 x 960 between bars above and below; the choice is kept.
wine "$windows/vaduvadoz.exe" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
xdotool windowsize "$window" 1000 500
size_is() { [ "$(window_size "$1")" = "$2" ]; }
wait_until 30 "window size of 1000 x 500" "$pid" size_is "$window" 1000x500 || exit 1
wait_playing "$window" "$pid"
black() { awk -v m="$(window_mean "$window" "$1")" 'BEGIN { exit !(m != "" && m < 0.01) }'; }
bars() {   # PART...: each part of the window is black
  local part
  for part in "$@"; do
    wait_until 10 "black bar at $part" "$pid" black "$part" || exit 1
  done
}
bars 160x500+0+0 160x500+840+0
mean=$(window_mean "$window" 600x400+200+50)
awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' || { echo "FAIL: the picture between the bars is dark ($mean)"; exit 1; }
echo "ok: at 1000 x 500 the picture is 667 x 500 between bars"
hold F11
wait_until 30 "full-screen window of 1280 x 1024 after F11" "$pid" size_is "$window" 1280x1024 || exit 1
bars 1280x30+0+0 1280x30+0+994
hold F12
wait_end "$pid" 90
[ "$end_code" = 0 ] || { echo "FAIL: F12 ended with $end_code"; cat game.err; exit 1; }
grep -q '^fullscreen = yes' settings.ini || { echo "FAIL: F11's full screen was not kept in settings.ini"; exit 1; }
echo "ok: F11 made a borderless window over the 1280 x 1024 screen, the picture 1280 x 960 between bars, and kept it"

# Each build's simulator reads the other's save and writes it back as it was:
# the record is the same bytes on both systems. (Playing on from it is the
# same rules, but medals pushed by the C libraries' different last bits of sin
# and cos come to lie elsewhere after a while, so the saves are not compared.)
resave() {   # FROM TO SIMULATOR...
  local from=$1 to=$2
  shift 2
  "$@" --load "$from" --frames 0 --save "$to" > /dev/null
}
resave Savedata.dat linux.dat "$build/vaduvadoz-sim"
cmp Savedata.dat linux.dat || { echo "FAIL: the Linux build changed the Windows save"; exit 1; }
"$build/vaduvadoz-sim" --frames 3000 --hold A --aim sweep --space-when-asked --seed 11 --save played.dat > /dev/null
resave played.dat windows.dat wine "$windows/vaduvadoz-sim.exe"
cmp played.dat windows.dat || { echo "FAIL: the Windows build changed the Linux save"; exit 1; }
echo "ok: each build's simulator reads the other's save and writes it back byte for byte"

# The payout study's workers on Windows are the simulator started again for
# each share of the runs: the runs they give are the ones it plays alone.
wine "$windows/vaduvadoz-sim.exe" --study 6 --jobs 3 --frames 4000 --hold A --aim sweep --space-when-asked --csv parallel.csv > /dev/null
wine "$windows/vaduvadoz-sim.exe" --study 6 --jobs 1 --frames 4000 --hold A --aim sweep --space-when-asked --csv alone.csv > /dev/null
cmp parallel.csv alone.csv || { echo "FAIL: the study's Windows workers gave other runs than one process"; exit 1; }
[ "$(wc -l < parallel.csv)" = 7 ] || { echo "FAIL: the study's CSV has $(wc -l < parallel.csv) lines"; exit 1; }
echo "ok: the study's workers on Windows (3 processes) give the runs one process plays"

# Japanese names on the command line and on disk (Windows hands main its words
# in the ANSI code page): the Windows packer packs a folder named so into a
# pack named so, which the Linux packer lists.
mkdir -p データ
echo medal > データ/ソ.txt
wine "$windows/vaduvadoz-pack.exe" create 箱.pack データ > /dev/null 2>&1 ||
  { echo "FAIL: the Windows packer refused Japanese names"; exit 1; }
[ "$("$build/vaduvadoz-pack" list 箱.pack | awk '{ print $1 }')" = ソ.txt ] ||
  { echo "FAIL: the Windows packer wrote another member than ソ.txt"; exit 1; }
echo "ok: Japanese names on the Windows command line and on disk"

# Same save, same frame: both builds replay a short journal from the Windows
# save and leave their last frame. The 2D panel agrees but for the font's
# rendering; the scene is the same but for rasterization (edges, filtered
# textures): a missing texture or model shows far above these bounds.
"$build/vaduvadoz-sim" --load Savedata.dat --frames 10 --tap Z/3 --record frame.journal --save - > /dev/null
(cd "$build" && timeout 300 ./vaduvadoz --replay "$work/frame.journal" --screenshot "$work/linux.png") > game.out 2> game.err ||
  { echo "FAIL: the Linux build did not replay the journal"; cat game.err; exit 1; }
(cd "$windows" && timeout 300 wine ./vaduvadoz.exe --replay "$work/frame.journal" --screenshot "$work/windows.png") > game.out 2> game.err ||
  { echo "FAIL: the Windows build did not replay the journal"; cat game.err; exit 1; }
differ() {   # PART: the mean difference of the two frames there (0 to 1)
  convert linux.png -crop "$1" +repage linux-part.png
  convert windows.png -crop "$1" +repage windows-part.png
  { compare -metric MAE linux-part.png windows-part.png null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/'
}
scene=$(differ 1024x580+0+0)
panel=$(differ 1024x180+0+588)
awk -v s="$scene" -v p="$panel" 'BEGIN { exit !(s < 0.04 && p < 0.01) }' ||
  { echo "FAIL: the frames differ: scene $scene, panel $panel"; exit 1; }
echo "ok: the same frame from the same save: mean difference scene $scene, panel $panel"

# The install step puts the programs and the packs in place (and nothing of
# the Linux desktop's, which the Windows build does not make).
cmake --install "$windows" --prefix "$work/installed" > install.out 2>&1 ||
  { echo "FAIL: cmake --install of the Windows build"; cat install.out; exit 1; }
for file in bin/vaduvadoz.exe bin/vaduvadoz-sim.exe bin/vaduvadoz-pack.exe share/vaduvadoz/data.pack share/vaduvadoz/image.pack; do
  [ -s "$work/installed/$file" ] || { echo "FAIL: the install has no $file"; exit 1; }
done
echo "ok: cmake --install installs the Windows programs and packs"
echo "1 passed, 0 failed"
