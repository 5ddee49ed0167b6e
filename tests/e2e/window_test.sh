#!/usr/bin/env bash
# Starts the real window under a virtual display, waits for it, has the game take a picture, closes the
# window like a player would (Ctrl+Q through the window system) and checks the exit status and the picture.
# Run through xvfb-run (see CMakeLists.txt).
set -euo pipefail
# No sound card on a test machine; no window manager either, so focus follows the pointer.
export SDL_AUDIODRIVER=dummy
# The software renderer keeps GPU driver libraries (and what they keep until exit) out of the
# sanitizer build; the session bus's own allocations are listed in lsan.supp.
export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
brevora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'frames 40\nscreenshot %s/window.png\n' "$work" > "$work/script.txt"
"$brevora" --data-dir "$work/data" --seed 7 --date 2026-12-23 --script "$work/script.txt" &
pid=$!
window=$(timeout 30 xdotool search --sync --name '^Brevora$' | head -n 1)
# The script saves the picture after its frames; wait for the file, bounded.
for _ in $(seq 1 300); do [ -s "$work/window.png" ] && break; sleep 0.1; done
xdotool mousemove --window "$window" 20 20 key --clearmodifiers ctrl+q
status=0
timeout 30 tail --pid=$pid -f /dev/null || status=$?
wait $pid || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status"; exit 1; fi
python3 "$(dirname "$0")/png_check.py" "$work/window.png" 8
