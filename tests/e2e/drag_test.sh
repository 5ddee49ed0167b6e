#!/usr/bin/env bash
# Drags the piece of tray slot 0 onto the board in the real window with the mouse, closes the window and
# checks through the state written at quit that the piece was laid.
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
"$brevora" --data-dir "$work/data" --seed 7 --date 2026-12-23 --window 450x800 --dump-state "$work/state.json" &
pid=$!
window=$(timeout 30 xdotool search --sync --name '^Brevora$' | head -n 1)
xdotool mousemove --window "$window" 20 20
# Let the first tray slide in (0.3 s of game time).
sleep 1
# Window pixels of a 450 x 800 window: slot 0 sits at the lower left, the board above.
xdotool mousemove --window "$window" 75 610 mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  sleep 0.05
  xdotool mousemove --window "$window" $((75 + step * 9)) $((610 - step * 12))
done
sleep 0.3
xdotool mouseup 1
sleep 1
xdotool key --clearmodifiers ctrl+q
timeout 30 tail --pid=$pid -f /dev/null
wait $pid
python3 - "$work/state.json" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
filled = sum(row.count("1") for row in state["board"])
print("cells filled:", filled, "tray:", [None if t is None else t["template"] for t in state["tray"]])
sys.exit(0 if filled > 0 and state["tray"][0] is None else 1)
PY
