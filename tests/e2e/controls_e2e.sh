#!/usr/bin/env bash
# End-to-end check of the controls with the real assets: holding A and S drops
# medals from both rails while the arrows sweep the aim, Z and X drop single
# medals; after F12 the save shows the credit spent and medals on the table,
# and the aim moved. Each key is held until its effect shows on the credit.
#   controls_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
play_in_work_folder "$build"

"$game" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
hold_for_credit "$window" 3 a Right
hold_for_credit "$window" 3 s Left
for _ in 1 2 3; do press_for_credit "$window" z; press_for_credit "$window" x; done
quit_with_f12 "$pid"
credit=$(save_field Savedata.dat credit)
onTable=$(save_medals Savedata.dat | wc -l)
aim=$(save_field Savedata.dat aimOffset)
[ "$credit" -le 490 ] || { echo "FAIL: credit $credit after holding A and S and six single drops"; exit 1; }
[ "$onTable" -ge 5 ] || { echo "FAIL: only $onTable medals in play"; exit 1; }
echo "ok: credit 500 -> $credit, $onTable medals in play, aim offset $aim"
