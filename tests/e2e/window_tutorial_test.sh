#!/usr/bin/env bash
# A new player in the real window: the first start opens the tutorial (no start screen), the day's gift
# is collected, the bar of step 0 is dragged into its gap and the square of step 1 into the centre with
# the mouse, and the endless game follows with the tutorial's 10 coins, read from the preference
# database. The pointer path is the one a headless run of the same start takes with its drag driver
# (recorded with --record); the window system plays it back as mouse events at the recorded frames.
# Usage: window_tutorial_test.sh BREVORA SOURCE_DIR, through xvfb-run (see CMakeLists.txt).
here=$(dirname "$0")
source "$here/window_common.sh" "$@"

# The same first start, headless: which panels open over the first step, and the way through.
cat > "$work/probe.txt" <<'SCRIPT'
settle
dump
SCRIPT
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/probe" --seed 7 --date 2026-12-23 \
  --script "$work/probe.txt" > "$work/probe.out" || fail "the headless probe run failed"
gift=$(python3 - "$work/probe.out" <<'PY'
import json, sys
dump = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")][-1]
assert dump["screen"] == "game" and dump["tutorial"]["guidance"] == 0, ("no tutorial on a first start", dump["screen"])
print("yes" if "getitemsBG" in dump["panels"] else "no")
PY
) || fail "the first start does not open the tutorial"
{
  echo "settle"
  if [ "$gift" = yes ]; then echo "click Canvas/GetItems/getitemsBG/Collect"; echo "settle"; fi
  echo "pref get Coin"
  echo "drag 1 3 5"
  echo "settle"
  echo "pref get Guidance"
  echo "drag 1 4 4"
  echo "settle"
  echo "pref get Guidance"
} > "$work/way.txt"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/way" --seed 7 --date 2026-12-23 \
  --record "$work/way.jsonl" --script "$work/way.txt" > "$work/way.out" || fail "the headless way through failed"
read -r coins_before < <(python3 - "$work/way.out" <<'PY'
import json, sys
prefs = [json.loads(l) for l in open(sys.argv[1]) if l.startswith('{"pref"')]
coin, after0, after1 = (p["value"] for p in prefs)
assert (after0, after1) == (1, 3), ("the headless way through did not pass both steps", after0, after1)
print(coin)
PY
) || fail "the headless way through did not end the tutorial"

# The window plays the recorded pointer events with their frame gaps. An event reaches the window a
# frame or two after it is sent, so each gap is counted from the frame the last event went at, and a
# press waits a little longer: a piece that rests a moment more is the same piece.
start_stepping_window
mark=$(trace_mark)
recorded=0
sent=0
while read -r frame kind x y; do
  target=$((sent + frame - recorded))
  if [ "$kind" = down ]; then target=$((target + 20)); fi
  wait_until "frame $target" frame_reached "$target"
  recorded=$frame
  sent=$(frame_now)
  xdotool mousemove --window "$window" "$x" "$y"
  case $kind in
    down) xdotool mousedown 1 ;;
    up) xdotool mouseup 1 ;;
  esac
done < <(python3 - "$work/way.jsonl" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
height = lines[0]["screen"][1]
for e in lines[1:]:
    if e.get("event") in ("down", "move", "up"):
        # Recorded with the origin at the bottom left, as the engine's pointer; the window's is at the top.
        print(e["frame"], e["event"], round(e["x"]), round(height - e["y"]))
PY
)
# The tutorial's trays use the middle slot only: a piece stored in slot 0 is the first endless tray.
wait_saved "$mark" '"UnderBlockState0":1' 600
# It slides in (0.3 s).
wait_frames 60
status=0
close_window > /dev/null || status=$?
[ "$status" -eq 0 ] || fail "brevora exited with $status after Ctrl+Q"

python3 - "$work" "$coins_before" <<'PY'
import json, os, sqlite3, sys
work, before = sys.argv[1], int(sys.argv[2])
db = sqlite3.connect(os.path.join(work, "data", "prefs.db"))
prefs = dict(db.execute("SELECT key, ivalue FROM prefs WHERE type = 1").fetchall())
assert prefs.get("Guidance") == 3, prefs.get("Guidance")
assert prefs.get("GuideFinish") == 1, prefs.get("GuideFinish")
assert prefs.get("Coin") == before + 10, ("not the tutorial's 10 coins", prefs.get("Coin"), before)
end = json.load(open(os.path.join(work, "end.json")))
assert end["screen"] == "game" and end["mode"] == "Normal", (end["screen"], end["mode"])
assert end["board"] == ["0" * 10] * 10, end["board"]
assert all(p is not None for p in end["tray"]), end["tray"]
assert not end["tutorial"]["skip"] and end["tutorial"]["hint"] == "none", end["tutorial"]
print("both tutorial steps played with the mouse; the endless game opened with the 10 coins")
PY
