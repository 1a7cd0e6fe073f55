#!/usr/bin/env bash
# End-to-end check of the window's free size, the pointer and the sound's
# mute on a 1920 x 1080 desktop: the window resized to 1600 x 900 shows the
# whole 4:3 picture centred between black bars; the chute follows the
# pointer, a click drops, a held button streams; M silences the game's mix (SDL's disk
# audio driver) and - lowers the level; the size, the level and the mute
# are kept in settings.ini and hold at the next start, where + brings the
# sound back a step louder.
#   display_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
export E2E_SCREEN=1920x1080
game=$1
build=$2
source "$(dirname "$0")/common.sh"
cd "$work"
use_packs "$build"
export VADUVADOZ_LOG=1   # the log says which size the picture is drawn at

# The RMS level in dB of the mix's last second that is SKIP seconds old.
mix_rms() {
  local bytes from
  bytes=$(stat -c %s "$1")
  from=$(awk -v b="$bytes" -v s="$2" 'BEGIN { t = b / 176400 - s - 1; print (t < 0 ? 0 : t) }')
  sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n trim "$from" 1 stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'
}
# True when the mix FILE is silent (or, with "loud", not).
mix_is() {
  local rms
  [ -s "$1" ] || return 1
  rms=$(mix_rms "$1" 0.2)
  if [ "$2" = silent ]; then awk -v r="$rms" 'BEGIN { exit !(r == "-inf" || r < -90) }'
  else awk -v r="$rms" 'BEGIN { exit !(r != "-inf" && r > -60) }'; fi
}
# Waits until the mix is silent (or, with "loud", not).
wait_mix() {
  POLL=0.5 wait_until 60 "$2 mix" "$game_pid" mix_is "$1" "$2" || { echo "(its last second: RMS $(mix_rms "$1" 0.2) dB)"; exit 1; }
}
size_is() { [ "$(window_size "$1")" = "$2" ]; }
wait_size() { wait_until 30 "window size of $2" "$game_pid" size_is "$1" "$2" || { echo "(the window is $(window_size "$1"))"; exit 1; }; }

start_with_mix "$work/mix.raw"
window=$(game_window "$game_pid")
wait_playing "$window" "$game_pid"
wait_mix mix.raw loud
# (Without a window manager SDL reports no move to exactly 0, 0.)
xdotool windowmove "$window" 10 20
xdotool windowsize "$window" 1600 900
wait_size "$window" 1600x900
wait_playing "$window" "$game_pid"   # the panel is where a 4:3 picture centred in 1600 x 900 has it
for bar in 190x900+0+0 190x900+1410+0; do
  mean=$(window_mean "$window" "$bar")
  awk -v m="$mean" 'BEGIN { exit !(m < 0.01) }' || { echo "FAIL: the bar at $bar is not black ($mean)"; exit 1; }
done
for edge in 20x900+205+0 20x900+1375+0; do
  mean=$(window_mean "$window" "$edge")
  awk -v m="$mean" 'BEGIN { exit !(m > 0.05) }' || { echo "FAIL: no picture at $edge ($mean)"; exit 1; }
done
press_for_credit "$window" z
echo "ok: at 1600 x 900 the picture is 1200 x 900 between 200-pixel bars, and plays"

# The pointer over the table's left side (the picture's x 100, y 400): the
# chute follows it to its left end; a click drops a medal, a held button
# streams them.
xdotool mousemove --window "$window" 317 469
before=$(screen_part "$window" "$credit_digits")
xdotool click 1
wait_changed "$window" "$credit_digits" "$before"
xdotool mousedown 1
for _ in 1 2 3; do
  before=$(screen_part "$window" "$credit_digits")
  wait_changed "$window" "$credit_digits" "$before" || { xdotool mouseup 1; exit 1; }
done
xdotool mouseup 1
echo "ok: a click dropped a medal and a held button streamed them"

# P pauses: a held A drops nothing and the picture stands still (the pusher
# too) until P again.
hold p
# Paused once the picture stands still: two looks in a row alike.
still=$(screen_part "$window" 1024x580+0+0)
for _ in $(seq 100); do
  sleep 0.1
  now=$(screen_part "$window" 1024x580+0+0)
  [ "$now" = "$still" ] && break
  still=$now
done
key_event keydown a
sleep 2
[ "$(screen_part "$window" 1024x580+0+0)" = "$still" ] || { key_event keyup a; echo "FAIL: the machine moved while paused"; exit 1; }
before=$(screen_part "$window" "$credit_digits")
hold p
wait_changed "$window" "$credit_digits" "$before" || { key_event keyup a; exit 1; }
key_event keyup a
echo "ok: P paused the machine (nothing moved, the held A dropped nothing) and P again went on"

hold minus
hold minus
hold m
wait_mix mix.raw silent
echo "ok: M silenced the mix"
quit_with_f12 "$game_pid"
grep -q '^master = 80$' settings.ini || { echo "FAIL: two presses of - did not leave the master level at 80"; cat settings.ini; exit 1; }
[ "$(save_field Savedata.dat aimOffset)" = -90 ] ||
  { echo "FAIL: the chute did not follow the pointer (aim $(save_field Savedata.dat aimOffset))"; exit 1; }
echo "ok: the chute followed the pointer to its left end"
drawn=$(iconv -f CP932 -t UTF-8 Log.txt | grep -a '描画サイズ' | tail -n1)
case "$drawn" in
  *"描画サイズ 1200 x 900 "*|*"描画サイズ 1024 x 768 (ウインドウの画 1200 x 900、ソフトウェア"*) ;;
  *) echo "FAIL: the picture of a 1600 x 900 window was not drawn at its pixels: $drawn"; exit 1 ;;
esac
echo "ok: ${drawn}"
grep -q '^width = 1600$' settings.ini && grep -q '^height = 900$' settings.ini && grep -q '^mute = yes$' settings.ini ||
  { echo "FAIL: settings.ini did not keep the size and the mute"; cat settings.ini; exit 1; }

rm -f mix.raw
start_with_mix "$work/mix.raw"
window=$(game_window "$game_pid")
wait_playing "$window" "$game_pid"
[ "$(window_size "$window")" = 1600x900 ] || { echo "FAIL: the next start opened at $(window_size "$window")"; exit 1; }
sleep 2
rms=$(mix_rms mix.raw 0.2)
awk -v r="$rms" 'BEGIN { exit !(r == "-inf" || r < -90) }' || { echo "FAIL: the mute did not hold ($rms dB)"; exit 1; }
hold equal   # the = + key: a level chosen is a level heard, it unmutes too
wait_mix mix.raw loud
quit_with_f12 "$game_pid"
grep -q '^mute = no$' settings.ini && grep -q '^master = 90$' settings.ini && grep -q '^x = 10$' settings.ini && grep -q '^y = 20$' settings.ini ||
  { echo "FAIL: the place or the sound back on was not kept"; cat settings.ini; exit 1; }
echo "ok: the size, the level (80) and the mute held at the next start; + brought the sound back at 90"

# A place on no display: the window opens centred on the first.
sed -i 's/^x = .*/x = 5000/' settings.ini
"$game" > game.out 2> game.err &
game_pid=$!
window=$(game_window "$game_pid")
wait_playing "$window" "$game_pid"
place=$(xwininfo -id "$window" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}')
[ "$place" = 160,90 ] || { echo "FAIL: a window placed off the screen opened at $place, not centred"; exit 1; }
quit_with_f12 "$game_pid"
echo "ok: a window kept at a place off every display opened centred"
echo "1 passed, 0 failed"
