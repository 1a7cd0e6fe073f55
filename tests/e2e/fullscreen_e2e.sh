#!/usr/bin/env bash
# End-to-end check of full screen on a 1920 x 1080 desktop (its own Xvfb):
# --fullscreen covers the whole screen at the desktop's own mode (the screen's
# size does not change), the 4:3 picture fills its height between black bars;
# Alt+Enter goes to a window and F11 back; the keys' choice is kept in
# settings.ini and wins at the next start, --fullscreen stays in the save.
# Full screen at the desktop's mode is a window manager's work on X: the
# check runs one (openbox), as every desktop has.
#   fullscreen_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
export E2E_SCREEN=1920x1080
game=$1
build=$2
source "$(dirname "$0")/common.sh"
play_in_work_folder "$build"
openbox --sm-disable > openbox.log 2>&1 &
openbox_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
POLL=0.1 wait_until 30 "window manager" "$openbox_pid" wm_running || { cat openbox.log; exit 1; }

# The window's place and size as X,Y,WIDTHxHEIGHT.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                          /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y "," w "x" h}'
}
screen_dimensions() { xdpyinfo | awk '/dimensions:/ {print $2}'; }
# True when the window's geometry is (or, with "!", is not) WANTED.
geometry_is() {
  local now
  now=$(window_geometry "$1")
  if [ "${2#!}" != "$2" ]; then [ "$now" != "${2#!}" ]; else [ "$now" = "$2" ]; fi
}
wait_geometry() {
  wait_until 30 "window geometry $2" "$pid" geometry_is "$1" "$2" || { echo "(the window is at $(window_geometry "$1"))"; exit 1; }
}
alt_enter() { key_event keydown Alt_L; hold Return; key_event keyup Alt_L; }

"$game" --fullscreen > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
wait_geometry "$window" 0,0,1920x1080
[ "$(screen_dimensions)" = 1920x1080 ] || { echo "FAIL: the screen's mode changed to $(screen_dimensions)"; exit 1; }
for bar in 230x1080+0+0 230x1080+1690+0; do
  mean=$(window_mean "$window" "$bar")
  awk -v m="$mean" 'BEGIN { exit !(m < 0.01) }' || { echo "FAIL: the bar at $bar is not black ($mean)"; exit 1; }
done
mean=$(window_mean "$window" 20x1080+250+0)
awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' || { echo "FAIL: the picture does not begin at x = 240 ($mean)"; exit 1; }
echo "ok: --fullscreen covers the 1920 x 1080 screen in its own mode, the picture 1440 x 1080 between bars"

alt_enter
wait_geometry "$window" '!0,0,1920x1080'
echo "ok: Alt+Enter made it a window: $(window_geometry "$window")"
hold F11
wait_geometry "$window" 0,0,1920x1080
press_for_credit "$window" z
echo "ok: F11 made it full screen again, and it plays"
alt_enter
wait_geometry "$window" '!0,0,1920x1080'
quit_with_f12 "$pid"
[ "$(save_field Savedata.dat screenModeOption)" = 1 ] || { echo "FAIL: --fullscreen was not kept in the save"; exit 1; }
grep -q '^fullscreen = no$' settings.ini || { echo "FAIL: settings.ini did not keep the window"; cat settings.ini; exit 1; }

# The next start takes the keys' choice: a window.
"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
[ "$(window_geometry "$window")" != 0,0,1920x1080 ] || { echo "FAIL: the next start was full screen"; exit 1; }
place=$(window_geometry "$window")
quit_with_f12 "$pid"
echo "ok: the window chosen with Alt+Enter was kept for the next start"

# Under the window manager the window reopens where it was, to the pixel
# (it once opened lower by the title bar's height at every start), and where
# the player moved it.
for start in 1 2; do
  "$game" > game.out 2> game.err &
  pid=$!
  window=$(game_window "$pid")
  wait_playing "$window" "$pid"
  [ "$(window_geometry "$window")" = "$place" ] || { echo "FAIL: start $start opened at $(window_geometry "$window"), not $place"; exit 1; }
  quit_with_f12 "$pid"
done
"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
xdotool_quiet windowmove "$window" 200 150
wait_geometry "$window" "!$place"
moved=$(window_geometry "$window")
quit_with_f12 "$pid"
"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
[ "$(window_geometry "$window")" = "$moved" ] ||
  { echo "FAIL: the moved window reopened at $(window_geometry "$window"), not $moved"; exit 1; }
quit_with_f12 "$pid"
echo "ok: over three starts the window opened at $place each time, and moved to $moved it reopened there"
echo "1 passed, 0 failed"
