#!/usr/bin/env bash
# A game played in the real window, closed with the window's close button, opens again on the same data
# folder where it was: board, tray, hold box, score. Played on and closed with Ctrl+Q, it opens a third
# time where it was then. Usage: window_restart_test.sh BREVORA SOURCE_DIR, through xvfb-run (see
# CMakeLists.txt).
here=$(dirname "$0")
source "$here/window_common.sh" "$@"

# Every start past the tutorial shows the start screen; its continue button opens the stored game (or a
# first one).
past_tutorial "$work/data"
cat > "$work/first.txt" <<SCRIPT
settle
click Canvas/StartPanel/StartButtons/Continue
settle
drag 0 0 0
settle
hold 1
settle
drag 2 0 3
settle
screenshot $work/first.png
SCRIPT
start_window --script "$work/first.txt" --dump-state "$work/first.json" > /dev/null
wait_for_file "$work/first.png"
python3 "$here/wm_close.py" "$window"
status=0
wait_exit "its close button" || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after its close button"; exit 1; fi

cat > "$work/second.txt" <<SCRIPT
settle
click Canvas/StartPanel/StartButtons/Continue
settle
dump
play
settle
screenshot $work/second.png
SCRIPT
start_window --script "$work/second.txt" --dump-state "$work/second.json" > "$work/second.out"
wait_for_file "$work/second.png"
status=0
close_window > /dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after Ctrl+Q"; exit 1; fi

printf 'settle\nclick Canvas/StartPanel/StartButtons/Continue\nsettle\ndump\nscreenshot %s/third.png\n' "$work" > "$work/third.txt"
start_window --script "$work/third.txt" > "$work/third.out"
wait_for_file "$work/third.png"
status=0
close_window > /dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after Ctrl+Q"; exit 1; fi

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
def last_dump(name):
    lines = [l for l in open(os.path.join(work, name)).read().splitlines() if l.startswith("{")]
    return json.loads(lines[-1])
first = json.load(open(os.path.join(work, "first.json")))
second = json.load(open(os.path.join(work, "second.json")))
reopened, third = last_dump("second.out"), last_dump("third.out")
assert first["box"] is not None and first["score"] > 0, first
fields = ["mode", "board", "stars", "tray", "box", "score", "best", "streak", "coin"]
for name, a, b in (("closed by its close button", first, reopened), ("closed with Ctrl+Q", second, third)):
    for key in fields:
        assert a[key] == b[key], f"{name}: {key} {a[key]} != {b[key]}"
assert second["score"] > first["score"], "the reopened game was played on"
print("window close and reopen checks passed")
PY
