# Shared by the end-to-end checks (sourced): runs the calling script under
# Xvfb when there is no display, gives it a work folder, ends any program it
# left running (a game would hold the single-instance lock for the next
# check) and removes the folder on exit, and offers key and window helpers.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
unset SDL_VIDEODRIVER
work=$(mktemp -d)
e2e_cleanup() {
  for p in $(jobs -p); do
    kill "$p" 2>/dev/null || true
    timeout 30 tail --pid="$p" -f /dev/null 2>/dev/null || kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap e2e_cleanup EXIT

# Holds a key long enough for a 20-frames-per-second game to see it.
hold() { xdotool keydown "$1"; sleep "${2:-0.2}"; xdotool keyup "$1"; sleep 0.2; }

# Prints the id of the game's window, or fails saying whether the game still runs.
game_window() {
  local pid=$1 window
  window=$(timeout 90 xdotool search --sync --name "vaduvadoz" | head -n 1 || true)
  if [ -z "$window" ]; then
    echo "FAIL: no game window (game $(kill -0 "$pid" 2>/dev/null && echo running || echo ended))" >&2
    cat game.err >&2
    return 1
  fi
  echo "$window"
}

# Presses F12 until the game with this pid ends (its loading frame can be long,
# and keys are read once a frame), then checks that it ended with 0. A game
# that does not end is stopped rather than waited for.
quit_with_f12() {
  local pid=$1 code
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    hold F12
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  set +e
  timeout 60 tail --pid="$pid" -f /dev/null
  kill "$pid" 2>/dev/null
  wait "$pid"
  code=$?
  set -e
  [ "$code" = 0 ] || { echo "FAIL: F12 ended with $code"; cat game.err; exit 1; }
}

# Puts the build's packed assets (data.pack, image.pack) into the work folder.
use_packs() { cp "$1/data.pack" "$1/image.pack" "$work/"; }
