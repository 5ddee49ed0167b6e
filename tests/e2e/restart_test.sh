#!/usr/bin/env bash
# A game played headless, quit, and started again on the same data folder continues where it was: the
# same board, tray, hold box, stars, score, best score, streak and coins. The second start has another
# seed, so only the saved game can bring the pieces back; it plays on, and a third start finds that.
set -euo pipefail
# The program and the source tree it was built from, both given by CMake.
brevora=("$1" --assets-dir "$2/assets")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() { "${brevora[@]}" --headless --data-dir "$work/data" --date 2025-03-09T10:00:00 --network off "$@" > /dev/null; }

# A first start (the day's gift collected, the tutorial skipped), then two squares laid side by side, the
# five-bar parked in the hold box (the tray refills), a vertical five.
cat > "$work/first.txt" <<'EOF'
settle
click Canvas/GetItems/getitemsBG/Collect
settle
click Canvas/Guide/skipGuidance/Skip
settle
drag 0 0 0
settle
drag 2 0 3
settle
hold 1
settle
drag 0 5 9
settle
quit
EOF
run --seed 7 --script "$work/first.txt" --dump-state "$work/first.json"
# The window host's way to end: the script runs out and the program is closed after it. Every start
# shows the start screen; its continue button brings the stored game back.
printf 'settle\nclick Canvas/StartPanel/StartButtons/Continue\nsettle\n' > "$work/look.txt"
run --seed 99 --script "$work/look.txt" --dump-state "$work/second.json"
printf 'settle\nclick Canvas/StartPanel/StartButtons/Continue\nsettle\nplay\nsettle\n' > "$work/more.txt"
run --seed 123 --script "$work/more.txt" --dump-state "$work/third.json"
run --seed 5 --script "$work/look.txt" --dump-state "$work/fourth.json"

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
first, second, third, fourth = (json.load(open(os.path.join(work, n + ".json"))) for n in ("first", "second", "third", "fourth"))
fields = ["mode", "board", "stars", "tray", "box", "score", "best", "streak", "coin"]
assert first["box"] is not None and first["box"]["template"] == 23, first["box"]
assert first["score"] > 0 and any("1" in row for row in first["board"]), first
for name, a, b in (("the restart", first, second), ("the restart after playing on", third, fourth)):
    for key in fields:
        assert a[key] == b[key], f"{name}: {key} {a[key]} != {b[key]}"
assert third["score"] > second["score"], "the resumed game was played on"
print("quit and restart checks passed")
PY
