#!/usr/bin/env bash
# End-to-end check of the payout study as an operator runs it: a small study
# on two workers writes its report, CSV, series and chart; the chart is read
# by an XML parser (xmllint) and drawn by an SVG renderer (rsvg-convert),
# with a curve per run, the median, the band and the histogram's bars; the
# report goes alone to a pipe, and a progress line appears on a terminal.
#   study_e2e.sh VADUVADOZ_SIM
set -euo pipefail
sim=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# A --load path with the markup's own characters and a control character (a
# save of a game ten frames old), which the chart must write as text.
odd=$'runs & <odd>\x01.dat'
"$sim" --frames 10 --save "$odd" > /dev/null
# A save to start from that is not there is refused before any run.
if "$sim" --study 2 --load missing.dat --frames 10 > /dev/null 2> missing.err; then fail "a study from a missing save ran"; fi
grep -q "cannot open missing.dat" missing.err || fail "a study from a missing save said: $(cat missing.err)"
script=(--frames 2400 --credit 300 --hold A --aim sweep --space-when-asked)
"$sim" --study 6 --jobs 2 --seed 11 --load "$odd" "${script[@]}" --save - \
  --csv runs.csv --series series.csv --chart chart.svg > report.txt 2> report.err
grep -q '^study: 6 runs of 2400 frames (2.0 minutes), seeds 11..16$' report.txt || fail "report: $(head -1 report.txt)"
grep -q '^payout rate 95 % confidence interval: ' report.txt || fail "no confidence interval"
# A pipe gets the report and no progress line.
if grep -q 'runs done' report.txt report.err; then fail "a progress line went to a pipe"; fi
echo "ok: the report of 6 runs, and no progress line on a pipe"

[ "$(wc -l < runs.csv)" = 7 ] || fail "runs.csv has $(wc -l < runs.csv) lines"
[ "$(cut -d, -f1 runs.csv | tail -n +2 | tr '\n' ' ')" = "11 12 13 14 15 16 " ] || fail "runs.csv seeds"
[ "$(wc -l < series.csv)" = 3 ] || fail "series.csv has $(wc -l < series.csv) lines"
echo "ok: a CSV row per run in seed order, and a series row per simulated minute"

xmllint --noout chart.svg || fail "the chart is not well-formed XML"
count() { xmllint --xpath "count($1)" chart.svg; }
[ "$(count "//*[local-name()='polyline'][@class='run']")" = 6 ] || fail "run curves"
[ "$(count "//*[local-name()='polyline'][@class='median']")" = 1 ] || fail "median"
[ "$(count "//*[local-name()='polygon'][@class='band']")" = 1 ] || fail "band"
[ "$(count "//*[local-name()='rect'][@class='bin']")" = 20 ] || fail "histogram bins"
[ "$(xmllint --xpath "sum(//*[local-name()='rect'][@class='bin']/@data-runs)" chart.svg)" = 6 ] || fail "binned runs"
points=$(xmllint --xpath "string(//*[local-name()='polyline'][@class='run'][1]/@points)" chart.svg)
[ "$(wc -w <<< "$points")" = 2 ] || fail "a run curve of a 2-minute run has points: $points"
xmllint --xpath "string(//*[local-name()='text'][contains(., 'script:')])" chart.svg | grep -q -- '--load runs & <odd>' ||
  fail "the title does not give the script"
echo "ok: the chart is XML with 6 run curves, the median, the band, 20 bins holding 6 runs and the script in its title"

rsvg-convert -o chart.png chart.svg || fail "the chart cannot be drawn"
read -r width height colours < <(convert chart.png -format '%w %h %k\n' info:)
[ "$width" = 900 ] && [ "$height" = 700 ] || fail "chart drawn at ${width}x$height"
[ "$colours" -gt 50 ] || fail "the drawn chart has only $colours colours"
echo "ok: the chart draws at 900 x 700 ($colours colours)"

# On a terminal: the progress line (runs done, simulated hours, time left).
script -qec "'$sim' --study 4 --jobs 2 ${script[*]} --save -" /dev/null > tty.txt
grep -q 'runs done' tty.txt || fail "no progress line on a terminal: $(head -c 300 tty.txt)"
grep -q 'simulated hour' tty.txt || fail "the progress line gives no simulated hours"
grep -q 'left' tty.txt || fail "the progress line gives no time left"
echo "ok: a progress line on a terminal"
