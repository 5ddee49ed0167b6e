# Sourced by the window tests: the environment of a test machine, a work folder, and starting the game
# and finding its window. Usage: start_window ARGS... (sets $pid and $window).
set -euo pipefail
# No sound card on a test machine; no window manager either, so focus follows the pointer.
export SDL_AUDIODRIVER=dummy
# The software renderer keeps GPU driver libraries (and what they keep until exit) out of the
# sanitizer build; the session bus's own allocations are listed in lsan.supp.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
export LSAN_OPTIONS="suppressions=$(dirname "${BASH_SOURCE[0]}")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

start_window() {
  "$brevora" --data-dir "$work/data" --seed 7 --date 2026-12-23 "$@" &
  pid=$!
  window=$(timeout 30 xdotool search --sync --name '^Brevora$' | head -n 1)
  xdotool mousemove --window "$window" 20 20
}

# Closes the window like a player (Ctrl+Q) and waits for the program, bounded; its status is returned.
close_window() {
  xdotool key --clearmodifiers ctrl+q
  timeout 30 tail --pid=$pid -f /dev/null || true
  wait $pid
}
