#!/usr/bin/env bash
# End-to-end check of the test keys with real key events: from a save made by
# the simulator while the reels stop on a board step, T held with F3 puts the
# token one square before the jackpot square, so that the spin's step starts
# jackpot mode: the music changes to the jackpot-mode piece (pieces replaced
# by tones, heard in the mix) and F12 saves in jackpot mode. Space is pressed
# throughout, as a player answers a press challenge.
#   jackpot_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
cd "$work"
use_tone_music "$build"

sim --frames 400000 --until step --save Savedata.dat
start_with_mix "$work/mix.raw"
wait_music "$game_pid" mix.raw   # the loading is over when the music starts
heard=0
for i in $(seq 1 240); do
  if [ "$i" -le 6 ]; then
    key_event keydown t; sleep 0.1; hold F3 0.1; key_event keyup t
  else
    hold space 0.1
  fi
  heard=$(music_in_mix mix.raw 0)
  [ "$heard" = 1 ] && break
done
sleep 1
quit_with_f12 "$game_pid"
state=$(save_field Savedata.dat slotState)
[ "$heard" = 1 ] || { echo "FAIL: no jackpot-mode music (music $heard heard last), slot state $state"; exit 1; }
[ "$state" -ge 11 ] && [ "$state" -le 18 ] || { echo "FAIL: jackpot-mode music, but saved in slot state $state"; exit 1; }
echo "ok: T+F3 and the spin's board step started jackpot mode (music 1, slot state $state, board $(save_field Savedata.dat boardPosition))"
