#!/usr/bin/env bash
# End-to-end check of the installed game: installed into a temporary prefix,
# started from another folder, it finds its assets in the prefix (it draws its
# playing frame), keeps its save in $XDG_DATA_HOME/vaduvadoz and nowhere else,
# and a demonstration's screenshot lands where it was asked for.
#   install_e2e.sh BUILD_FOLDER
set -euo pipefail
build=$1
source "$(dirname "$0")/common.sh"
export SDL_AUDIODRIVER=dummy
cd "$work"
cmake --install "$build" --prefix "$work/prefix" > install.out
for f in bin/vaduvadoz bin/vaduvadoz-sim bin/vaduvadoz-pack share/vaduvadoz/data.pack share/vaduvadoz/image.pack \
         share/applications/vaduvadoz.desktop share/icons/hicolor/48x48/apps/vaduvadoz.png \
         share/icons/hicolor/256x256/apps/vaduvadoz.png share/man/man6/vaduvadoz.6 share/man/man1/vaduvadoz-sim.1 \
         share/man/man1/vaduvadoz-pack.1; do
  [ -e "prefix/$f" ] || { echo "FAIL: $f not installed"; exit 1; }
done
echo "ok: installed the programs, the packs, the desktop entry, its icons and the manual pages"

mkdir elsewhere
cd elsewhere
export XDG_DATA_HOME=$work/xdg
"$work/prefix/bin/vaduvadoz" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
# A player's first start: no settings.ini in the data folder yet, so the
# guide opens over the new game; a key closes it (and drops nothing).
wait_guide "$window" "$pid"
hold z
wait_playing "$window" "$pid"
press_for_credit "$window" z
hold F12
wait_end "$pid" 90
[ "$end_code" = 0 ] || { echo "FAIL: F12 ended with $end_code"; cat game.err; exit 1; }
[ -f "$XDG_DATA_HOME/vaduvadoz/Savedata.dat" ] || { echo "FAIL: no save in $XDG_DATA_HOME/vaduvadoz"; exit 1; }
[ ! -e Savedata.dat ] && [ ! -e "$work/prefix/share/vaduvadoz/Savedata.dat" ] || { echo "FAIL: a save outside the data folder"; exit 1; }
build=$work/prefix/bin
[ "$(save_field "$XDG_DATA_HOME/vaduvadoz/Savedata.dat" credit)" = 499 ] || { echo "FAIL: the save does not hold the drop"; exit 1; }
echo "ok: started from another folder, it drew its table and saved in \$XDG_DATA_HOME/vaduvadoz"

"$work/prefix/bin/vaduvadoz" --demo 1 --screenshot shot.png > game.out 2> game.err
[ -s shot.png ] || { echo "FAIL: the demonstration's screenshot is not in the folder it was started from"; exit 1; }
echo "ok: the installed demonstration wrote its screenshot where it was started"
echo "1 passed, 0 failed"
