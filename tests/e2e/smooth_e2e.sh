#!/usr/bin/env bash
# End-to-end check of smooth motion: from a table of about 300 medals, a
# demonstration draws more display frames than rule frames (the game's log
# counts both), and one display frame per rule frame with --smooth off; a
# journal replayed in the window with and without smoothing reaches the same
# record as the simulator's replay of it.
#   smooth_e2e.sh GAME BUILD_FOLDER
set -euo pipefail
game=$1
build=$2
source "$(dirname "$0")/common.sh"
export VADUVADOZ_LOG=1
play_in_work_folder "$build"

sim --frames 6000 --save table.dat
medals=$("$build/vaduvadoz-sim" --fields table.dat | awk '/^medalState\[/ && $2 != 0 { n++ } END { print n + 0 }')
[ "$medals" -ge 250 ] || { echo "FAIL: the table has $medals medals, not about 300"; exit 1; }

# Runs a demonstration of the table with OPTIONS and sets shown and rules to
# the display and rule frames its log counts.
demo_counts() {
  rm -f Log.txt
  set +e
  timeout 300 "$game" --demo 8 --load table.dat "$@" > game.out 2> game.err
  local code=$?
  set -e
  [ "$code" = 0 ] || { echo "FAIL: the demonstration $* ended with $code"; cat game.err; exit 1; }
  read -r shown rules rate < <(iconv -f CP932 -t UTF-8 Log.txt |
    sed -n 's/.*表示フレーム \([0-9]*\)、ルールフレーム \([0-9]*\).*ルール \([0-9.]*\) FPS.*/\1 \2 \3/p' | tail -n 1)
  [ -n "${rules:-}" ] && [ "$rules" -ge 100 ] || { echo "FAIL: the log counts no frames of $*"; exit 1; }
  # The rules never run faster than 20 frames a second: a higher figure is a rate over a cut time.
  awk -v r="$rate" 'BEGIN { exit !(r > 5 && r <= 20.5) }' || { echo "FAIL: the log gives $rate rule frames a second"; exit 1; }
}

demo_counts
if [ "$shown" -le "$rules" ]; then
  if [ -n "${LSAN_OPTIONS:-}" ]; then   # the sanitizer build: its frames may not fit twice in 50 ms
    echo "note: under the sanitizers $shown display frames for $rules rule frames"
  else
    echo "FAIL: $shown display frames for $rules rule frames with $medals medals"; exit 1
  fi
fi
echo "ok: $medals medals: $shown display frames for $rules rule frames"
demo_counts --smooth off
[ "$shown" = "$rules" ] || { echo "FAIL: --smooth off drew $shown display frames for $rules rule frames"; exit 1; }
echo "ok: --smooth off: one display frame per rule frame ($rules)"

# A journal of the table played on, replayed in the window with and without
# smoothing: the records are the simulator's.
sim --load table.dat --frames 300 --record table.journal --save -
"$build/vaduvadoz-sim" --replay table.journal --save simulated.dat > /dev/null
for smooth in on off; do
  set +e
  timeout 300 "$game" --replay table.journal --save-to "window-$smooth.dat" --smooth "$smooth" > game.out 2> game.err
  code=$?
  set -e
  [ "$code" = 0 ] || { echo "FAIL: the replay with --smooth $smooth ended with $code"; cat game.err; exit 1; }
  cmp -s simulated.dat "window-$smooth.dat" || { echo "FAIL: the replay with --smooth $smooth reached another record"; exit 1; }
done
echo "ok: the journal replayed with and without smoothing reaches the simulator's record"
