#!/usr/bin/env bash
# Drags the piece of tray slot 0 onto the board in the real window with the mouse, closes the window and
# checks through the state written at quit that the piece was laid.
brevora=$1
source "$(dirname "$0")/window_common.sh"
start_window --window 450x800 --dump-state "$work/state.json"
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
close_window
python3 - "$work/state.json" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
filled = sum(row.count("1") for row in state["board"])
print("cells filled:", filled, "tray:", [None if t is None else t["template"] for t in state["tray"]])
sys.exit(0 if filled > 0 and state["tray"][0] is None else 1)
PY
