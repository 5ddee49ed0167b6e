# Sourced by the window tests with the test's arguments (BREVORA SOURCE_DIR, the program and the source
# tree it was built from, as CMake gives them): the environment of a test machine, a work folder, starting
# the game and finding its window, and waiting for what the game does instead of for a time.
# start_window ARGS... sets $pid, $window and $trace (the run's save trace: one line per frame).
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 BREVORA SOURCE_DIR" >&2
  exit 2
fi
brevora=$1
assets=$2/assets
# No sound card on a test machine; no window manager either, so focus follows the pointer.
export SDL_AUDIODRIVER=dummy
# The software renderer keeps GPU driver libraries (and what they keep until exit) out of the
# sanitizer build; the session bus's own allocations are listed in lsan.supp.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
export LSAN_OPTIONS="suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# How long any one wait may take before the test fails; generous, for a machine busy with other builds.
wait_seconds=${BREVORA_E2E_WAIT:-90}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
starts=0
pid=

fail() {
  echo "$*" >&2
  # Stopped and reaped before the work folder goes, so that it writes nothing more there.
  if [ -n "$pid" ]; then
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
  fi
  exit 1
}

# Whether the started program has ended (a child that ended stays a zombie until it is waited for).
program_ended() {
  [ ! -e "/proc/$pid" ] || grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2> /dev/null
}

# wait_until WHAT COMMAND...: runs COMMAND until it succeeds; fails naming WHAT when the program ends
# first or the wait takes longer than $wait_seconds.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + wait_seconds))
  until "$@"; do
    if [ -n "$pid" ] && program_ended; then
      # It may have ended just after the check, having done what was waited for.
      "$@" && return 0
      fail "brevora ended while the test waited for $what"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then fail "timed out after ${wait_seconds} s waiting for $what"; fi
    sleep 0.02  # how often to look again; no step of the test depends on this time
  done
}

wait_for_file() { wait_until "the file $1" test -e "$1"; }

# past_tutorial FOLDER: a headless first start on FOLDER, with the seed and date of start_window, played to
# a player past the tutorial and the day's gift (tests/fixtures/past_tutorial.txt), for a test that
# starts on the start screen.
past_tutorial() {
  "$brevora" --headless --assets-dir "$assets" --data-dir "$1" --seed 7 --date 2026-12-23 \
    --script "$(dirname "${BASH_SOURCE[0]}")/../fixtures/past_tutorial.txt" > /dev/null ||
    fail "the headless first start past the tutorial failed"
}

# The last frame the running program has finished (0 before its first).
frame_now() {
  local last
  last=$(grep -o '^{"frame":[0-9]*' "$trace" 2> /dev/null | tail -n 1 | tr -dc 0-9) || true
  echo "${last:-0}"
}

frame_reached() { [ "$(frame_now)" -ge "$1" ]; }

# wait_frames N: until the program has run N more whole frames. With N of 2 or more, every event sent
# before the call has been read by one of them (the frame under way may have read its events already).
wait_frames() {
  local target=$(($(frame_now) + $1))
  wait_until "frame $target" frame_reached "$target"
}

# The number of lines in the save trace so far: a mark for wait_saved.
trace_mark() { cat "$trace" 2> /dev/null | wc -l | tr -d ' '; }

# Whether a frame after the trace line $1 saved $2. A frame's line holds only what that frame wrote, so
# every line counts, not only the last: a later frame that saves other keys does not hide it.
saved_since() { tail -n +"$(($1 + 1))" "$trace" | grep '"saved"' | grep -qF "$2"; }

saved_or_frame() { saved_since "$1" "$2" || frame_reached "$3"; }

# wait_saved MARK TEXT FRAMES: until a frame after the trace line MARK saves TEXT (such as
# '"UnderBlock0":"0"'); fails when FRAMES more frames pass without one.
wait_saved() {
  local last=$(($(frame_now) + $3))
  wait_until "a save holding $2" saved_or_frame "$1" "$2" "$last"
  saved_since "$1" "$2" || fail "no save held $2 within $3 frames"
}

window_found() {
  window=$(xdotool search --name '^Brevora$' 2> /dev/null | head -n 1) || true
  [ -n "$window" ]
}

start_window() {
  starts=$((starts + 1))
  trace="$work/trace-$starts.jsonl"
  "$brevora" --assets-dir "$assets" --data-dir "$work/data" --seed 7 --date 2026-12-23 --trace-saves "$trace" "$@" &
  pid=$!
  # The window is made before the first frame. Looking for it only then keeps the test's own X
  # connections (every xdotool call opens one) away from the program's while it opens the display: an X
  # server that is short of processor time refuses connections that come in a rush.
  wait_until "the first frame" frame_reached 1
  wait_until "the window" window_found
  xdotool mousemove --window "$window" 20 20
}

# start_stepping_window ARGS: the window on the reference size, stepping its frames with the fixed step
# while its script runs, so a wait of N frames is N / 60 s of the game however fast the machine draws
# them; its state is dumped to $work/end.json at the end.
start_stepping_window() {
  echo "frames 6000" > "$work/steps.txt"
  start_window --window 640x1136 --script "$work/steps.txt" --dump-state "$work/end.json" "$@"
}

# click_at X Y: a mouse press and release at window pixel (X, Y), a couple of frames apart.
click_at() {
  xdotool mousemove --window "$window" "$1" "$2"
  wait_frames 2
  xdotool mousedown 1
  wait_frames 2
  xdotool mouseup 1
  wait_frames 2
}

# pointer_events RECORDING OUT: the recording's pointer events (origin bottom-left) written to OUT as
# window pixels, each with the frames that passed since the one before it.
pointer_events() {
  python3 - "$1" "$2" <<'PY'
import json, sys
events = [json.loads(l) for l in open(sys.argv[1])][1:]
pointer = [e for e in events if e.get("event") in ("down", "move", "up")]
with open(sys.argv[2], "w") as out:
    last = pointer[0]["frame"]
    for e in pointer:
        print(e["event"], round(e["x"]), round(1136 - e["y"]), e["frame"] - last, file=out)
        last = e["frame"]
PY
}

# play_pointer_events FILE: plays pointer_events' lines with the mouse. At least the recorded frames
# between events, and two where they follow each other, so that each is read in a frame of its own; a
# press is held still a moment before it is let go.
play_pointer_events() {
  while read -r kind x y frames; do
    wait_frames "$((frames < 2 ? 2 : frames))"
    xdotool mousemove --window "$window" "$x" "$y"
    case "$kind" in
      down) xdotool mousedown 1 ;;
      up)
        wait_frames 20
        xdotool mouseup 1
        ;;
    esac
  done < "$1"
}

# wait_exit WHAT: waits, bounded, for the program to end after WHAT; its status is returned.
wait_exit() {
  wait_until "brevora to end after $1" program_ended
  local status=0
  wait "$pid" || status=$?
  pid=
  return "$status"
}

# Closes the window like a player (Ctrl+Q) and waits for the program; its status is returned.
close_window() {
  xdotool key --clearmodifiers ctrl+q
  wait_exit "Ctrl+Q"
}
