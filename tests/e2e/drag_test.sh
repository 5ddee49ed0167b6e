#!/usr/bin/env bash
# Drags the piece of tray slot 0 onto the board in the real window with the mouse, closes the window and
# checks through the state written at quit that the piece was laid. Every step waits for the game: the
# tray at rest, whole frames between pointer events (so that no two land in one frame), the save of the
# laid piece. Usage: drag_test.sh BREVORA SOURCE_DIR, through xvfb-run (see CMakeLists.txt).
source "$(dirname "$0")/window_common.sh" "$@"
past_tutorial "$work/data"
printf 'settle\nclick Canvas/StartPanel/StartButtons/Continue\nsettle\nscreenshot %s/ready.png\n' "$work" > "$work/ready.txt"
start_window --window 450x800 --script "$work/ready.txt" --dump-state "$work/state.json"
# The script's picture comes once the start screen's continue button has opened the game, the first tray
# has slid in and nothing moves.
wait_for_file "$work/ready.png"
# Window pixels of a 450 x 800 window: slot 0 sits at the lower left, the board above.
xdotool mousemove --window "$window" 75 610 mousedown 1
wait_frames 2
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove --window "$window" $((75 + step * 9)) $((610 - step * 12))
  wait_frames 2
done
# Held still a moment, as a player would, before letting go over the place it shows.
wait_frames 20
mark=$(trace_mark)
xdotool mouseup 1
# The piece is laid and saved within a few frames of game time; one that flies back saves nothing.
wait_saved "$mark" '"UnderBlock0":"0"' 120
close_window
python3 - "$work/state.json" <<'PY'
import json, sys
state = json.load(open(sys.argv[1]))
filled = sum(row.count("1") for row in state["board"])
print("cells filled:", filled, "tray:", [None if t is None else t["template"] for t in state["tray"]])
sys.exit(0 if filled > 0 and state["tray"][0] is None else 1)
PY
