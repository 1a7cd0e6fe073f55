#!/usr/bin/env bash
# Every text the game draws (marked Tr or N_ in game/, T in the pictures and
# the marquee of tools/assets/, tr in the page's web/page_ui.js) has its translation
# in each catalogue of po/, in characters Shift_JIS has, and no catalogue
# keeps a text the game no longer draws: gettext's xgettext lists the texts,
# msgcmp compares, msgconv converts.
#   catalogue_check.sh SOURCE_FOLDER
set -euo pipefail
cd "$1"
template=$(mktemp)
trap 'rm -f "$template" "$template.err"' EXIT
xgettext --from-code=UTF-8 --language=C++ --keyword=Tr --keyword=N_ --keyword=T --sort-by-file --no-wrap --add-location=file \
  --package-name=vaduvadoz -o "$template" game/*/*.cpp tools/assets/pictures.cpp tools/assets/models.cpp
# The page's words (tr in web/page_ui.js), joined to them.
xgettext --from-code=UTF-8 --language=JavaScript --keyword=tr --sort-by-file --no-wrap --add-location=file --join-existing \
  -o "$template" web/page_ui.js
for po in po/*.po; do
  # Each text drawn is translated (an empty translation counts as none).
  msgcmp "$po" "$template" || { echo "FAIL: $po lacks translations of texts the game draws (above)"; exit 1; }
  # And the catalogue has nothing the game does not draw.
  stale=$(msgcomm --less-than=2 --unique "$po" "$template" --no-wrap | grep -c '^msgid "..*"' || true)
  [ "$stale" = 0 ] || { echo "FAIL: $po translates $stale texts the game no longer draws:";
    msgcomm --less-than=2 --unique "$po" "$template" --no-wrap | grep '^msgid'; exit 1; }
  # The game draws Shift_JIS: every translation must have its characters there.
  # (Its warnings about message ids that are not ASCII are what the ids are.)
  msgconv --to-code=CP932 "$po" > /dev/null 2> "$template.err" ||
    { grep -v 'non-ASCII\|character encoding\|different from yours\|pure ASCII\|^ ' "$template.err";
      echo "FAIL: $po has characters Shift_JIS (CP932) does not"; exit 1; }
  echo "ok: $po translates every text the game draws, in characters the game can draw"
done
