#!/usr/bin/env bash
# End-to-end check of the engine's window under a real X server (Xvfb):
# the window appears with its title and client size, a second copy is
# refused, and closing the window ends the pump.
#   window_e2e.sh ENGINE_PROBE X11_CLOSE
set -euo pipefail
probe=$1
close=$2
source "$(dirname "$0")/common.sh"
title="e2e probe $$"

"$probe" --title "$title" --scale 0.78125 > "$work/first.out" 2> "$work/first.err" &
first=$!
window=$(timeout 20 xdotool search --sync --name "^$title\$" | head -n 1)
[ -n "$window" ] || { echo "FAIL: no window named '$title'"; exit 1; }
size=$(window_size "$window")
[ "$size" = "800x600" ] || { echo "FAIL: client size $size, wanted 800x600"; exit 1; }
echo "ok: window '$title' is $size"

set +e
"$probe" --title "$title" --frames 5 > "$work/second.out" 2> "$work/second.err"
second=$?
set -e
[ "$second" = 255 ] || { echo "FAIL: second copy exited $second, wanted 255 (-1)"; cat "$work/second.err"; exit 1; }
grep -q "二重起動" "$work/second.err" || { echo "FAIL: no double-start message"; cat "$work/second.err"; exit 1; }
echo "ok: a second copy is refused"

"$close" "$window"
wait_end "$first" 20
code=$end_code
[ "$code" = 3 ] || { echo "FAIL: first copy exited $code after the close, wanted 3 (pump returned -1)"; cat "$work/first.err"; exit 1; }
grep -q "^quit" "$work/first.out" || { echo "FAIL: the pump did not report the quit"; exit 1; }
echo "ok: closing the window ends the pump"
echo "1 passed, 0 failed"
