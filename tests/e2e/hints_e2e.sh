#!/usr/bin/env bash
# End-to-end check of what the game tells the player, under Xvfb with real
# key events and the player's aids on: a game whose credit runs out says so,
# and Return starts it again with 500 medals; a window sent behind another
# says the game stands still, and plays on when it is back in front; the
# journal of that run replays to the same save byte for byte (the restart
# is in the journal). The checks wait for what the game draws.
#   hints_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
play_in_work_folder "$build"
sed -i 's/^hints = no$/hints = yes/' settings.ini

# A game with 5 medals left (a few frames of a new game, its credit set).
"$build/vaduvadoz-sim" --frames 20 --save Savedata.dat > /dev/null
printf '\005\000\000\000' | dd of=Savedata.dat bs=1 seek=28176 conv=notrunc status=none
[ "$(save_field Savedata.dat credit)" = 5 ] || { echo "FAIL: the fixture's credit is not 5"; exit 1; }

# The notice's box over the table (a strip of it above its text), and the
# paused notice's.
readonly credit_out_box=560x10+232+252 inactive_box=480x8+272+302
credit_out_shown() { mean_below "$1" "$credit_out_box" 0.12; }

"$game" --record run.journal > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
credit_out_shown "$window" && { echo "FAIL: the credit-out notice with 5 medals left"; exit 1; }
# A held A spends every medal, and the ones that come back.
key_event keydown a
POLL=0.5 wait_until 240 "credit-out notice" "$pid" credit_out_shown "$window"
key_event keyup a
picture_png "$window" > credit-out.png
echo "ok: the credit-out notice once the medals were spent"
before=$(screen_part "$window" "$credit_digits")
hold Return
wait_changed "$window" "$credit_digits" "$before"
POLL=0.5 wait_until 30 "credit-out notice gone" "$pid" eval '! credit_out_shown "$window"'
echo "ok: Return started the machine again"

# Behind another window: the paused notice, and the game plays on in front.
xmessage -name vaduvadoz-front -geometry 300x100+0+0 "in front" 2> /dev/null &
front=$!
front_window=
find_front() { front_window=$(xdotool_quiet search --classname vaduvadoz-front | head -1); [ -n "$front_window" ]; }
POLL=0.2 wait_until 30 "the other window" - find_front
xdotool_quiet windowfocus "$front_window"
POLL=0.5 wait_until 30 "paused notice behind another window" "$pid" mean_below "$window" "$inactive_box" 0.12
picture_png "$window" > inactive.png
kill "$front"
xdotool_quiet windowfocus "$window"
POLL=0.5 wait_until 30 "paused notice gone" "$pid" mean_above "$window" "$inactive_box" 0.12
echo "ok: the paused notice behind another window, gone in front"
press_for_credit "$window" z
hold F12
wait_end "$pid" 90
[ "$end_code" = 0 ] || { echo "FAIL: F12 ended with $end_code"; cat game.err; exit 1; }
[ "$(save_field Savedata.dat credit)" -ge 499 ] || { echo "FAIL: credit $(save_field Savedata.dat credit) after the restart and a drop"; exit 1; }

"$game" --replay run.journal --save-to replayed.dat > replay.out 2> replay.err ||
  { echo "FAIL: the journal did not replay"; cat replay.err; exit 1; }
cmp -s Savedata.dat replayed.dat || { echo "FAIL: the journal with the restart replays to another save"; exit 1; }
echo "ok: the journal replays the restart to the same save"
# The pictures looked at, where the caller keeps them.
if [ -n "${E2E_PICTURES:-}" ]; then cp credit-out.png inactive.png "$E2E_PICTURES/"; fi
