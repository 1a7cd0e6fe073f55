#!/usr/bin/env bash
# End-to-end check of the browser build, played in headless Chromium through
# its DevTools protocol (tests/web/page_check.mjs), served by scripts/serve-web:
# the page loads and reaches its playing frame; clicks on the table drop
# medals (the credit read back from the save in IndexedDB); a reload resumes
# the save; a journal recorded in the page replays in the page to the same
# save; the picture of a given save (a short journal from it, replayed) is the
# native build's within the bounds the Windows build is held to, in English
# and in Japanese; a damaged save in IndexedDB starts as the native build
# starts from it; a page hidden and closed without F12 has saved what was
# played, and the next visit resumes it; a new game reloaded, its tab closed
# or the whole browser closed ten seconds after three drops resumes as it
# was; an address with an unusable file name is refused where the player
# sees it; with the server stopped, the page
# the service worker kept loads and plays; the download is at most 4.5 MB;
# a new build replaces the kept page whole (tests/web/update_check.mjs).
#   web_e2e.sh BUILD_FOLDER WEB_BUILD_FOLDER
set -euo pipefail
build=$(realpath "$1")
web=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
source "$here/common.sh"
cd "$work"

field() { save_field "$1" "$2"; }
# A table played for a minute, and a short journal from it for the picture.
sim --frames 1200 --save start.dat
"$build/vaduvadoz-sim" --load start.dat --frames 10 --tap Z/3 --record frame.journal --save - > /dev/null
# A damaged save: the first 100 bytes of one, as a write cut short leaves it.
head -c 100 start.dat > damaged.dat

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$root/scripts/serve-web" "$web" "$port" > serve.out 2>&1 &
server=$!
serving() { curl -sf -o /dev/null "http://127.0.0.1:$port/"; }
wait_until 30 "the page's server" "$server" serving || { cat serve.out; exit 1; }
timeout --kill-after=10 1500 node "$root/tests/web/page_check.mjs" "http://127.0.0.1:$port/" "$work" "$server" ||
  { echo "FAIL: the page's run"; tail -30 console.txt 2>/dev/null; exit 1; }
# (page_check stopped the server for its visit with the network cut off.)
wait "$server" 2> /dev/null || true

echo "ok: the page loaded, played, saved and replayed in headless Chromium ($(tr '\n' ' ' < figures.txt))"
echo "ok: a new game opened the guide; nothing of the page covers the picture at 1024 x 768 or on a 390 x 844 touch screen, where the touch buttons drop medals and no F12 hint is drawn"
# The pictures looked at, where the caller keeps them.
if [ -n "${E2E_PICTURES:-}" ]; then cp guide.png phone.png page.png frame.png "$E2E_PICTURES/"; fi

# A new build in place of a kept one: on a copy of the page, served apart.
mkdir page-copy
(cd "$web" && grep -v '^#' page-files.txt | while read -r file; do
   cp --parents "$file" "$work/page-copy/"
   if [ -f "$file.gz" ]; then cp --parents "$file.gz" "$work/page-copy/"; fi
 done && cp page-files.txt service-worker.js service-worker.js.gz "$work/page-copy/")
"$root/scripts/serve-web" "$work/page-copy" "$port" > serve-copy.out 2>&1 &
server=$!
wait_until 30 "the copy's server" "$server" serving || { cat serve-copy.out; exit 1; }
timeout --kill-after=10 900 node "$root/tests/web/update_check.mjs" "http://127.0.0.1:$port/" "$work/page-copy" "$root" > update.out 2>&1 ||
  { cat update.out; echo "FAIL: a new build did not replace the kept page whole"; exit 1; }
kill "$server"; wait "$server" 2> /dev/null || true
echo "ok: a new build replaced the kept page at the visit after it came, whole: $(grep -c 'update_check: the' update.out) visits, none mixing builds"

recorded=$(field recorded.dat credit)
[ "$recorded" -lt 500 ] || { echo "FAIL: twelve clicks on the table left the credit at $recorded"; exit 1; }
echo "ok: clicks on the table dropped medals: the credit saved in the browser is $recorded of 500"

resumed=$(field resumed.dat credit)
[ "$resumed" -ge "$recorded" ] && [ "$resumed" -lt 500 ] ||
  { echo "FAIL: the reload started with credit $resumed, the save held $recorded"; exit 1; }
# The medals come back: each one saved is in play again in its slot, and
# those that lay on the table (states 5 and 6) where they lay. (The save was
# made just after the drops: the medals on their way down go on falling for
# the moments the reloaded game plays before its F12, however long a busy
# machine makes them.)
medals_with_state() {
  "$build/vaduvadoz-sim" --fields "$1" | awk -F'[][ ]+' '
    $1 == "medalState" && $3 != 0 { state[$2] = $3 }
    $1 == "medalX" { x[$2] = $3 }
    $1 == "medalZ" { z[$2] = $3 }
    END { for (i = 0; i < 1000; i++) if (i in state) printf "%d %d %d %d\n", i, x[i], z[i], state[i] }'
}
medals_with_state recorded.dat > before.txt
medals_with_state resumed.dat > after.txt
read -r saved back resting kept < <(awk 'NR == FNR { x[$1] = $2; z[$1] = $3; s[$1] = $4; next }
  { live[$1] = 1; if (($1 in x) && (s[$1] == 5 || s[$1] == 6) && ($2 - x[$1]) ^ 2 + ($3 - z[$1]) ^ 2 < 1600) near++ }
  END { for (i in x) { n++; if (i in live) b++; if (s[i] == 5 || s[i] == 6) r++ }; print n + 0, b + 0, r + 0, near + 0 }' before.txt after.txt)
[ "$back" -ge $((saved * 9 / 10)) ] && [ "$kept" -ge $((resting * 9 / 10)) ] ||
  { echo "FAIL: of $saved medals saved, $back came back into play, and of the $resting on the table $kept where they lay"; exit 1; }
echo "ok: a reload resumed the save: credit $resumed, $back of $saved medals in play again, $kept of the $resting on the table where they lay"

cmp -s recorded.dat replayed.dat || { echo "FAIL: the journal recorded in the page replays to another save";
  "$build/vaduvadoz-sim" --fields recorded.dat > a.txt; "$build/vaduvadoz-sim" --fields replayed.dat > b.txt;
  diff a.txt b.txt | head -20; exit 1; }
echo "ok: the journal recorded in the page replays in the page to the same save ($(stat -c %s run.journal) bytes)"

# (What it played is in the save: the pusher has moved and the clicks dropped medals.)
! cmp -s hidden.dat damaged-after.dat || { echo "FAIL: the hidden page's save is the one it started from"; exit 1; }
cmp -s hidden.dat reopened.dat ||
  { echo "FAIL: the page hidden and closed saved credit $(field hidden.dat credit), the next visit found $(field reopened.dat credit)";
    "$build/vaduvadoz-sim" --fields hidden.dat > a.txt; "$build/vaduvadoz-sim" --fields reopened.dat > b.txt;
    diff a.txt b.txt | head -20; exit 1; }
echo "ok: a page hidden and closed without F12 saved credit $(field hidden.dat credit), and the next visit resumed it"

# A new game's three drops and ten seconds of play, kept through a reload, a
# closed tab and a closed browser: the same credit, the medals where they were
# (within a medal's width: 40; a browser that ends its pages without letting
# them run leaves the page's last write of every two seconds, in which the
# medals on the stage are where they were within the pusher's travel: 80).
for how in reload tab browser; do
  near=40
  [ "$how" != browser ] || near=80
  kept=$(field "kept-$how.dat" credit)
  resumed=$(field "resumed-$how.dat" credit)
  [ "$kept" -le 497 ] && [ "$resumed" = "$kept" ] ||
    { echo "FAIL: after the $how the game started from credit $resumed, it was $kept when the page went"; exit 1; }
  save_medals "kept-$how.dat" > before.txt
  save_medals "resumed-$how.dat" > after.txt
  shared=$(awk -v near="$near" 'NR == FNR { x[$1] = $2; z[$1] = $3; next }
    ($1 in x) && ($2 - x[$1]) ^ 2 + ($3 - z[$1]) ^ 2 < near ^ 2' before.txt after.txt | wc -l)
  [ "$(wc -l < before.txt)" -ge 3 ] && [ "$shared" -ge $(($(wc -l < before.txt) * 9 / 10)) ] ||
    { echo "FAIL: after the $how, of $(wc -l < before.txt) medals $shared came back where they were"; exit 1; }
  echo "ok: a new game played ten seconds after three drops, then a $how: the next visit resumed it at credit $resumed, its $shared medals where they were"
done
echo "ok: the page's own saves cost its main thread at most $(awk '$1 == "page_save_ms" { print $2 }' figures.txt) ms each"
echo "ok: an address with no usable file name, or one naming the save's backup, is refused in the page (status 2); the save stays"

# (page_check saw the click drop a medal: the credit drawn changed.)
offline=$(field offline.dat credit)
[ -n "$offline" ] || { echo "FAIL: the page played offline saved no readable record"; exit 1; }
echo "ok: the page can be installed; with its server stopped, the kept page loaded, a click dropped a medal and F12 saved (credit $offline)"
downloaded=$(awk '$1 == "download_bytes" { print $2 }' figures.txt)
[ "$downloaded" -le 4500000 ] || { echo "FAIL: the page downloads $downloaded bytes, more than 4.5 MB"; exit 1; }
echo "ok: the page downloads $downloaded bytes as served (compressed)"

# The same frame from the same save, as windows_e2e holds the Windows build to it.
(cd "$build" && ./vaduvadoz --replay "$work/frame.journal" --screenshot "$work/native.png") > game.out 2> game.err ||
  { echo "FAIL: the native build did not replay the journal"; cat game.err; exit 1; }
same_frame() {   # NATIVE.png PAGE.png LANGUAGE: the two frames within the Windows build's bounds
  differ() {   # PART: the mean difference of the two frames there (0 to 1)
    convert "$1" -crop "$3" +repage native-part.png
    convert "$2" -crop "$3" +repage web-part.png
    { compare -metric MAE native-part.png web-part.png null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/'
  }
  [ "$(identify -format %wx%h "$2")" = 1024x768 ] || { echo "FAIL: the page's picture is $(identify -format %wx%h "$2")"; exit 1; }
  scene=$(differ "$1" "$2" 1024x580+0+0)
  panel=$(differ "$1" "$2" 1024x180+0+588)
  awk -v s="$scene" -v p="$panel" 'BEGIN { exit !(s < 0.04 && p < 0.01) }' ||
    { echo "FAIL: the frames in $3 differ: scene $scene, panel $panel"; exit 1; }
  echo "ok: the same frame from the same save as the native build, in $3: mean difference scene $scene, panel $panel"
}
same_frame native.png frame.png English

# The damaged save, started natively: the same start as in the page.
cp damaged.dat Savedata.dat
use_packs "$build"
SDL_AUDIODRIVER=dummy "$build/vaduvadoz" > game.out 2> game.err &
pid=$!
window=$(game_window "$pid")
wait_playing "$window" "$pid"
quit_with_f12 "$pid"
# What the start makes of it is the same; the credit then moves with what the
# few medals left in the damaged part pay in each run's own seconds of play.
for name in lotteryRange windowSizeOption screenModeOption stock boardPosition; do
  [ "$(field Savedata.dat "$name")" = "$(field damaged-after.dat "$name")" ] ||
    { echo "FAIL: from the damaged save, $name is $(field damaged-after.dat "$name") in the page, $(field Savedata.dat "$name") natively"; exit 1; }
done
for credit in "$(field Savedata.dat credit)" "$(field damaged-after.dat credit)"; do
  [ "$credit" -ge 500 ] && [ "$credit" -le 520 ] || { echo "FAIL: from the damaged save, a credit of $credit"; exit 1; }
done
echo "ok: a damaged save in IndexedDB starts as it does natively (credit $(field damaged-after.dat credit) in the page," \
     "$(field Savedata.dat credit) natively; lottery range $(field damaged-after.dat lotteryRange))"
echo "ok: the page drew again after the browser took its WebGL context away and gave it back 2 s later"

# The frame in Japanese, natively here (the language is kept in settings.ini).
"$build/vaduvadoz" --language ja --replay "$work/frame.journal" --screenshot "$work/native-ja.png" > game.out 2> game.err ||
  { echo "FAIL: the native build did not replay the journal in Japanese"; cat game.err; exit 1; }
same_frame native-ja.png frame-ja.png Japanese
