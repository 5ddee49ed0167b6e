#!/usr/bin/env bash
# The headless program as outside checks use it: a script's dump is one JSON object with every field, a
# bad line stops the run with its line number and status 2, and a recording replays to the same state.
set -euo pipefail
brevora=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'settle\ndrag 0 0 0\nsettle\ndump\n' | "$brevora" --headless --data-dir "$work/a" --seed 3 --script - > "$work/dump.json"
python3 - "$work/dump.json" <<'PY'
import json, sys
dump = json.loads(open(sys.argv[1]).read().splitlines()[-1])
fields = ["frame", "time", "mode", "target", "board", "stars", "tray", "box", "score", "best", "streak", "coin",
          "panels", "busy", "events"]
missing = [f for f in fields if f not in dump]
assert not missing, f"missing fields {missing}"
assert len(dump["board"]) == 10 and all(len(r) == 10 for r in dump["board"]), dump["board"]
assert dump["board"][0].startswith("111"), dump["board"]
PY

set +e
printf 'frames 2\nfly away\n' | "$brevora" --headless --data-dir "$work/b" --script - 2> "$work/err.txt"
status=$?
set -e
[ "$status" -eq 2 ] || { echo "bad script exited with $status"; exit 1; }
grep -q ':2: unknown command' "$work/err.txt" || { cat "$work/err.txt"; exit 1; }

printf 'settle\ndrag 0 0 0\nsettle\ndrag 1 6 0\nsettle\ntap 320 200\nsettle\nquit\n' > "$work/play.txt"
"$brevora" --headless --data-dir "$work/c" --script "$work/play.txt" --record "$work/rec.jsonl" --dump-state "$work/first.json"
"$brevora" --headless --data-dir "$work/d" --replay "$work/rec.jsonl" --dump-state "$work/second.json"
python3 - "$work/first.json" "$work/second.json" <<'PY'
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:])
for key in a:
    assert a[key] == b[key], f"{key}: {a[key]} != {b[key]}"
PY
echo "headless checks passed"
