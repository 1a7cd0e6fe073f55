#!/usr/bin/env bash
# Every text the game draws (marked Tr or N_ in game/, T in the pictures and
# the marquee of tools/assets/, tr in the page's web/page_ui.js) has its translation
# in each catalogue of po/, in characters the game's font draws, and no
# catalogue keeps a text the game no longer draws: gettext's xgettext lists
# the texts, msgcmp compares, fontconfig tells the font's characters.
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
# The characters of the font the game draws with (IPAGothic, as fontconfig
# finds it), as fontconfig's ranges of hexadecimal code points.
font=$(fc-match -f '%{file}' IPAGothic)
font_charset=$(fc-query --format '%{charset}' "$font")
[ -n "$font_charset" ] || { echo "FAIL: fontconfig gives no characters for $font"; exit 1; }
for po in po/*.po; do
  # Each text drawn is translated (an empty translation counts as none).
  msgcmp "$po" "$template" || { echo "FAIL: $po lacks translations of texts the game draws (above)"; exit 1; }
  # And the catalogue has nothing the game does not draw.
  stale=$(msgcomm --less-than=2 --unique "$po" "$template" --no-wrap | grep -c '^msgid "..*"' || true)
  [ "$stale" = 0 ] || { echo "FAIL: $po translates $stale texts the game no longer draws:";
    msgcomm --less-than=2 --unique "$po" "$template" --no-wrap | grep '^msgid'; exit 1; }
  # A translation is drawn as written, from UTF-8: every character of it must
  # be in the game's font.
  missing=$(msgattrib --no-obsolete --no-wrap "$po" |
            awk '/^msgstr/ { on = 1 } /^msgid/ { on = 0 } on { sub(/^msgstr(\[[0-9]+\])? /, ""); print }' |
            iconv -f UTF-8 -t UTF-32LE | od -An -v -tu4 |
            awk -v ranges="$font_charset" '
              function hex(s,   i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1; return v }
              BEGIN { n = split(tolower(ranges), r, " ");
                      for (i = 1; i <= n; i++) { m = split(r[i], ends, "-"); low[i] = hex(ends[1]); high[i] = hex(ends[m]) } }
              { for (f = 1; f <= NF; f++) { c = $f + 0; if (c < 128 || c in seen) continue; seen[c] = 1;
                  found = 0; for (i = 1; i <= n && !found; i++) found = c >= low[i] && c <= high[i];
                  if (!found) printf "U+%04X ", c } }')
  [ -z "$missing" ] || { echo "FAIL: $po has characters the game's font ($font) does not draw: $missing"; exit 1; }
  echo "ok: $po translates every text the game draws, in characters its font draws"
done
