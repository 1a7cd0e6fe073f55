# Shared by the end-to-end checks (sourced): runs the calling script in a
# network namespace of its own where it can, under Xvfb when there is no
# display (a 1280 x 1024 screen, or E2E_SCREEN WIDTHxHEIGHT), gives it a work
# folder, ends any program it left running (a game would hold the
# single-instance lock for the next check) and removes the folder on exit,
# and offers key, window and waiting helpers.
source "$(dirname "${BASH_SOURCE[0]}")/own_network.sh"
# The server is not reset when its last client leaves (-noreset): between two
# runs of the game only the short searches are connected, and each reset
# rebuilds the keyboard map and takes new connections only when it is done.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 ${E2E_SCREEN:-1280x1024}x24 -noreset" "$0" "$@"
fi
unset SDL_VIDEODRIVER
# The games the checks start speak English, whatever the machine's locale
# (the language follows it); a check of another language says so itself.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES
work=$(mktemp -d)
# The checks' games open at 640 x 480 in the middle of a 1280 x 1024 desktop, as a game
# started before does when it was left so (a first start would take the
# largest layout the desktop has room for: game_e2e checks that one), with
# the machine's bare look: no guide at a new game's start, no pop-ups or
# prompts over the pictures they read (hints_e2e checks those).
printf '[window]\nx = 320\ny = 272\nwidth = 640\nheight = 480\n[display]\nhints = no\n' > "$work/settings.ini"
# The X server's process, from its lock file, so that a wait can tell that it
# ended (empty for a display that is not local).
xserver_pid=$(tr -d ' ' < "/tmp/.X${DISPLAY#*:}-lock" 2> /dev/null || true)
xserver_pid=${xserver_pid%%[!0-9]*}
# A failed check says how the game or the last program it started ended
# (game_pid, pid), unless the check had already waited for it (wait then
# answers 127). A background job is a copy of this shell until it starts its
# program, trap included: one stopped in that moment must not clean up under
# the check.
e2e_shell=$BASHPID
e2e_cleanup() {
  local status=$? p q
  [ "$BASHPID" = "$e2e_shell" ] || return 0
  if [ "$status" != 0 ]; then
    for p in ${game_pid:-} ${pid:-}; do
      still_running "$p" && continue
      wait "$p" 2>/dev/null && q=0 || q=$?
      [ "$q" = 127 ] || echo "(the program started last, pid $p, ended with status $q)" >&2
    done
  fi
  for p in $(jobs -p); do
    kill "$p" 2>/dev/null || true
    timeout 30 tail --pid="$p" -f /dev/null 2>/dev/null || kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap e2e_cleanup EXIT

# True while the process PID runs: one that has ended but is not yet
# reaped (the caller's shell waits on a command substitution) is a zombie,
# which kill -0 still finds.
still_running() {
  local stat
  read -r stat 2>/dev/null < "/proc/$1/stat" || return 1
  [[ "${stat##*) }" != Z* ]]   # the state follows the parenthesised name
}

# Fails, saying so, when the X server or the program PID (none for "-") has
# ended while the check waited for WHAT.
under_check_alive() {
  local pid=$1 what=$2
  if [ -n "$xserver_pid" ] && ! still_running "$xserver_pid"; then
    echo "FAIL: the X server (pid $xserver_pid) ended while the check waited for the $what" >&2
    return 1
  fi
  if [ "$pid" != - ] && ! still_running "$pid"; then
    echo "FAIL: the program (pid $pid) ended while the check waited for the $what" >&2
    [ ! -s game.err ] || tail -n 20 game.err >&2
    return 1
  fi
}

# Every wait of the checks: wait_until SECONDS WHAT PID COMMAND [ARG...] runs
# COMMAND every POLL seconds (0.25) until it succeeds. It fails, saying what it
# waited for, after SECONDS, and at once when the X server or the program PID
# ("-" for none) ends.
wait_until() {
  local seconds=$1 what=$2 pid=$3 deadline
  shift 3
  deadline=$((SECONDS + seconds))
  until "$@"; do
    under_check_alive "$pid" "$what" || return 1
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "FAIL: no $what within $seconds s" >&2
      return 1
    fi
    sleep "${POLL:-0.25}"
  done
}

# Sends a key event (xdotool keydown/keyup KEY). On a loaded machine the X
# server now and then refuses a new connection for a moment; a refused
# command sent nothing, so it is sent again.
key_event() { POLL=0.1 wait_until 5 "key event $1 $2 sent" - xdotool_quiet "$1" "$2"; }
xdotool_quiet() { timeout 10 xdotool "$@" 2> /dev/null; }
# Holds a key long enough for a 20-frames-per-second game to see it.
hold() { key_event keydown "$1"; sleep "${2:-0.2}"; key_event keyup "$1"; sleep 0.2; }

# What the game draws, read from its window in the coordinates of the game's
# 1024 x 768 frame whatever the window's size: a checksum of a part (WxH+X+Y),
# and a part's mean brightness (0 to 1).
# The window's picture as PNG, taken again when the X server refused the
# connection (as key_event does); nothing when the window is gone.
window_png() {
  local shot
  shot=$(mktemp "$work/shot.XXXXXX")
  POLL=0.1 wait_until 5 "picture of window $1" - import_into "$1" "$shot" 2> /dev/null && cat "$shot" || { rm -f "$shot"; return 1; }
  rm -f "$shot"
}
# (import waits for ever on a window that goes away while it reads it.)
import_into() { timeout 10 import -window "$1" "png:$2" 2> /dev/null && [ -s "$2" ]; }
# The game's 4:3 picture inside a window of any shape (the rest is bars),
# as PNG at 1024 x 768.
picture_png() {
  local shot size
  shot=$(mktemp "$work/picture.XXXXXX")
  window_png "$1" > "$shot" || { rm -f "$shot"; return 1; }
  size=$(identify -format '%w %h' "$shot" 2>/dev/null) || { rm -f "$shot"; return 1; }
  convert "$shot" -crop "$(echo "$size" | awk '{ w = $1; h = $2; pw = int(h * 4 / 3 + 0.5); ph = h;
    if (pw > w) { pw = w; ph = int(w * 3 / 4 + 0.5) }
    printf "%dx%d+%d+%d", pw, ph, int((w - pw) / 2), int((h - ph) / 2) }')" +repage -resize '1024x768!' png:-
  rm -f "$shot"
}
screen_part() {
  picture_png "$1" | convert png:- -crop "$2" +repage -depth 8 rgb:- | md5sum | cut -c1-32
}
# A mean that cannot be read yet (a window caught before it has its size:
# Wine's is 1 x 1 for a moment) is empty, and the waits read it again.
screen_mean() {
  picture_png "$1" | convert png:- -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info: 2>/dev/null || true
}
# The mean brightness (0 to 1) of a part (WxH+X+Y) of a window's own pixels.
window_mean() {
  window_png "$1" | convert png:- -crop "$2" +repage -colorspace Gray -format "%[fx:mean]" info: 2>/dev/null || true
}
# A window's size as WIDTHxHEIGHT.
window_size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
readonly panel_rail=800x6+100+582 credit_digits=260x60+20+650

# Waits until the game in WINDOW (pid PID) draws its playing frame: the bottom
# panel's chrome rail is there (the loading frame is black there). Loading can
# take long on a busy machine or under the sanitizers: up to three minutes.
wait_playing() { POLL=0.5 wait_until 180 "playing frame of the game" "$2" mean_above "$1" "$panel_rail" 0.3; }
# True when the part PART of WINDOW is brighter than LEVEL (0 to 1) on average.
mean_above() {
  local mean
  mean=$(screen_mean "$1" "$2")
  awk -v m="${mean:-0}" -v l="$3" 'BEGIN { exit !(m > l) }'
}
mean_below() {
  local mean
  mean=$(screen_mean "$1" "$2")
  [ -n "$mean" ] && awk -v m="$mean" -v l="$3" 'BEGIN { exit !(m < l) }'
}
# The guide over the machine: the picture's left edge darkened (the machine
# is bright there) while the frame is not the loading frame's black.
readonly guide_edge=8x600+8+80
guide_shown() { mean_below "$1" "$guide_edge" 0.08 && mean_above "$1" 1024x768+0+0 0.1; }
wait_guide() { POLL=0.5 wait_until 180 "guide over the game" "$2" guide_shown "$1"; }

# Waits until the part PART of WINDOW differs from the checksum BEFORE.
wait_changed() { wait_until 90 "change of the screen at $2" - part_differs "$@"; }
part_differs() { [ "$(screen_part "$1" "$2")" != "$3" ]; }

# Presses KEY (a tap, or held with the other keys given) and waits for its
# effect: the credit shown in WINDOW changes (a drop spends a medal).
press_for_credit() {
  local window=$1 key=$2 before
  before=$(screen_part "$window" "$credit_digits")
  hold "$key"
  wait_changed "$window" "$credit_digits" "$before"
}

# Holds KEYS (xdotool names) until the credit shown in WINDOW has changed N times.
hold_for_credit() {
  local window=$1 times=$2 before
  shift 2
  for k in "$@"; do key_event keydown "$k"; done
  for _ in $(seq 1 "$times"); do
    before=$(screen_part "$window" "$credit_digits")
    wait_changed "$window" "$credit_digits" "$before" || { for k in "$@"; do key_event keyup "$k"; done; return 1; }
  done
  for k in "$@"; do key_event keyup "$k"; done
  sleep 0.2
}

# Prints the id of the game's window, or fails saying whether the game still
# runs and what the searches saw. The window is found by its title, else by
# the game's process (the _NET_WM_PID the graphics library sets), and must
# still be there when looked at: the graphics library's start-up makes and
# destroys a window of its own, which a search that happens to meet it fails
# on. On a loaded machine the X server refuses new connections now and then,
# for seconds at a time: a search that could not connect is no answer and is
# made again, for up to three minutes of the game running. A check whose run
# ends on its own does not search at all: it reads what the run wrote.
game_window() {
  local pid=$1 window
  if ! window=$(wait_until 180 "window of the game" "$pid" viewable_game_window "$pid"); then
    echo "(game $(still_running "$pid" && echo running || echo ended); the windows on screen:)" >&2
    xwininfo -root -children 2>&1 | tail -n +5 | head -n 20 >&2 || true
    cat game.err >&2
    if [ -f Log.txt ]; then
      echo "the end of its Log.txt:" >&2
      iconv -f CP932 -t UTF-8 Log.txt 2>/dev/null | tail -n 15 >&2 || true
    fi
    return 1
  fi
  echo "$window"
}
# Prints the first window of the game (pid PID) on screen: Wine gives the
# process hidden 1 x 1 windows of its own (its input method's) before the game's.
viewable_game_window() {
  local id
  for id in $(timeout 10 xdotool search --name "vaduvadoz" 2>/dev/null; timeout 10 xdotool search --pid "$1" 2>/dev/null); do
    if timeout 10 xwininfo -id "$id" 2> /dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# Waits up to SECONDS (60) for the background program PID to end and sets
# end_code to its exit status; a program still running then is stopped.
wait_end() {
  local pid=$1
  set +e
  timeout "${2:-60}" tail --pid="$pid" -f /dev/null
  kill "$pid" 2>/dev/null
  wait "$pid"
  end_code=$?
  set -e
}

# Presses F12 until the game with this pid ends (its loading frame can be long,
# and keys are read once a frame), then checks that it ended with 0. A game
# that does not end is stopped rather than waited for.
quit_with_f12() {
  local pid=$1
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    hold F12
    still_running "$pid" || break
    sleep 1
  done
  wait_end "$pid"
  [ "$end_code" = 0 ] || { echo "FAIL: F12 ended with $end_code"; cat game.err; exit 1; }
}

# Puts the build's packed assets (data.pack, image.pack) into the work folder.
use_packs() { cp "$1/data.pack" "$1/image.pack" "$work/"; }

# The check's games play in the work folder, from the build's packs
# (BUILD), silent: the usual start of a check.
play_in_work_folder() {
  export SDL_AUDIODRIVER=dummy
  cd "$work"
  use_packs "$1"
}

# Tone music: the build's models (data.pack) and pictures (an image folder)
# with each piece of music replaced by a WAV tone of its own pitch under the
# .mid name (music n at 100 + 200 n Hz; the sequencer refuses it and the game
# plays it through the stream fall-back) and no effects, so that the mix
# tells which piece is playing.
use_tone_music() {
  cp "$1/data.pack" "$work/"
  rm -rf "$work/image"
  cp -r "$1/image" "$work/image"
  rm -f "$work"/image/kouka*.wav
  for n in 1 2 3 4; do
    sox -n -r 22050 -c 1 -b 16 -t wav "$work/image/music$n.mid" synth 3 sine $((100 + 200 * n)) vol 0.5
  done
}

# Starts the game with its mix going to FILE (SDL's disk audio driver, about
# real time) and sets game_pid. The checks that use it wait for the music in
# the mix, which starts once the game has its window and has loaded.
start_with_mix() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1" "$game" > game.out 2> game.err &
  game_pid=$!
}

# The piece of tone music (1-4, 0 for none) heard in the mix FILE in the
# second that ends SKIP seconds before the end of what is written so far.
music_in_mix() {
  local bytes from pitch
  [ -s "$1" ] || { echo 0; return; }   # nothing mixed yet
  bytes=$(stat -c %s "$1")
  from=$(awk -v b="$bytes" -v s="$2" 'BEGIN { t = b / 176400 - s - 1; print (t < 0 ? 0 : t) }')
  pitch=$(sox -t raw -r 44100 -e signed -b 16 -c 2 "$1" -n remix 1 trim "$from" 1 stat 2>&1 | awk '/^Rough/ { print $3 }')
  awk -v f="${pitch:-0}" 'BEGIN { n = int((f - 100) / 200 + 0.5); print (n >= 1 && n <= 4 && (f - 100 - 200 * n) ^ 2 < 2500) ? n : 0 }'
}

# Waits until the game (PID) is heard playing a piece of tone music in the mix
# FILE (its loading can take up to three minutes under the sanitizers).
wait_music() { POLL=0.5 wait_until 180 "music in the mix" "$1" music_heard "$2" || exit 1; }
music_heard() { [ "$(music_in_mix "$1" 0)" != 0 ]; }

# A field of a save by name, as the simulator prints them (array elements as
# name[i]): save_field FILE NAME. Fails when the save has no such field.
save_field() {
  "$build/vaduvadoz-sim" --fields "$1" | awk -v n="$2" '$1 == n { print $2; found = 1 } END { exit !found }'
}
# The occupied medal slots of a save and their x, z (integers) as "slot x z" lines.
save_medals() {
  "$build/vaduvadoz-sim" --fields "$1" | awk -F'[][ ]+' '
    $1 == "medalState" && $3 != 0 { live[$2] = 1 }
    $1 == "medalX" { x[$2] = $3 }
    $1 == "medalZ" { z[$2] = $3 }
    END { for (i = 0; i < 1000; i++) if (i in live) printf "%d %d %d\n", i, x[i], z[i] }'
}

# The headless simulator playing with a full credit (held A, a swept aim,
# Space when asked) with more options, without a report.
sim() { "$build/vaduvadoz-sim" --credit 99999 --hold A --aim sweep --space-when-asked "$@" > /dev/null; }
