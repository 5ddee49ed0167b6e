#!/usr/bin/env bash
# The headless program as outside checks use it: a script's dump is one JSON object with every field, a
# bad line stops the run with its line number and status 2, and a recording replays to the same state.
# Also the window host's refusal to play without a display.
set -euo pipefail
# The program and the source tree it was built from, both given by CMake.
source_dir=$2
brevora=("$1" --assets-dir "$source_dir/assets")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A data folder of a player past the tutorial and the day's gift, for the runs below that start on the
# start screen.
past_tutorial() {
    "${brevora[@]}" --headless --data-dir "$1" --seed 3 --date 2026-03-14T10:00:00 \
        --script "$source_dir/tests/fixtures/past_tutorial.txt" > /dev/null
}
past_tutorial "$work/a"

printf 'settle\nclick Canvas/StartPanel/StartButtons/Continue\nsettle\ndrag 0 0 0\nsettle\ndump\n' | "${brevora[@]}" --headless --data-dir "$work/a" --seed 3 --date 2026-03-14T10:00:00 --script - > "$work/dump.json"
python3 - "$work/dump.json" <<'PY'
import json, sys
dump = json.loads(open(sys.argv[1]).read().splitlines()[-1])
fields = ["frame", "time", "mode", "target", "screen", "board", "stars", "tray", "box", "score", "best", "streak", "coin",
          "panels", "busy", "events"]
missing = [f for f in fields if f not in dump]
assert not missing, f"missing fields {missing}"
assert len(dump["board"]) == 10 and all(len(r) == 10 for r in dump["board"]), dump["board"]
assert dump["board"][0].startswith("111"), dump["board"]
assert dump["screen"] == "game", dump["screen"]
PY

set +e
printf 'frames 2\nfly away\n' | "${brevora[@]}" --headless --data-dir "$work/b" --script - 2> "$work/err.txt"
status=$?
set -e
[ "$status" -eq 2 ] || { echo "bad script exited with $status"; exit 1; }
grep -q ':2: unknown command' "$work/err.txt" || { cat "$work/err.txt"; exit 1; }

# Numbers and bytes out of range, folders and damaged recordings: each is one "FILE:LINE: message" line and
# status 2, before the game runs, never an abort.
expect_bad() {  # expect_bad LOCATION ARGS...: the run exits 2 and says LOCATION (FILE:LINE:) first
    local where=$1
    shift
    set +e
    "${brevora[@]}" --headless --data-dir "$work/bad" "$@" > /dev/null 2> "$work/err.txt"
    local status=$?
    set -e
    if [ "$status" -ne 2 ] || ! grep -q "^$where " "$work/err.txt" || grep -q "terminate called" "$work/err.txt"; then
        echo "brevora $* exited with $status:"
        cat "$work/err.txt"
        exit 1
    fi
}
while IFS= read -r line; do
    printf 'frames 1\n%b\n' "$line" > "$work/bad.txt"
    expect_bad "$work/bad.txt:2:" --script "$work/bad.txt"
done <<'LINES'
frames 99999999999999999999
frames 3000000000
pref set X int 3000000000
tap 1e39 5
wait 1e999
drag 0 99999999999999999999 0
hold 99999999999999999999
frames 1\0
pref get \xff
LINES
mkdir -p "$work/folder"
expect_bad "$work/folder:1:" --script "$work/folder"
expect_bad "-:1:" --script - < "$work/folder"
expect_bad "$work/folder:1:" --replay "$work/folder"
while IFS= read -r line; do
    printf '{"recording":1,"seed":3}\n%s\n' "$line" > "$work/bad.jsonl"
    expect_bad "$work/bad.jsonl:2:" --replay "$work/bad.jsonl"
done <<'LINES'
{"frame":3,"event":"down","x":"a","y":1}
{"frame":3,"event":"key","key":5}
{"frame":3,"event":"text","text":[1]}
{"frame":9223372036854775807,"event":"end"}
LINES
printf '{"recording":1,"screen":["a","b"]}\n' > "$work/bad.jsonl"
expect_bad "$work/bad.jsonl:1:" --replay "$work/bad.jsonl"
printf '{"recording":1,"date":"2026-13-40"}\n{"frame":3,"event":"end"}\n' > "$work/bad.jsonl"
expect_bad "$work/bad.jsonl:1:" --replay "$work/bad.jsonl"
# Scripts that parse but would have been cut short before: tiny numbers are numbers.
printf 'tap 1e-50 3\nwait 5e-324\npref set X float 1e-50\npref get X\n' |
    "${brevora[@]}" --headless --data-dir "$work/tiny" --script - | grep -qx '{"pref":"X","value":0.0}'

printf 'settle\nclick Canvas/StartPanel/StartButtons/Continue\nsettle\ndrag 0 0 0\nsettle\ndrag 1 6 0\nsettle\ntap 320 200\nsettle\nquit\n' > "$work/play.txt"
past_tutorial "$work/c"
past_tutorial "$work/d"
# A fixed date: the dump's count-down to the day's next challenges then follows the frames, not the clock.
"${brevora[@]}" --headless --data-dir "$work/c" --date 2026-03-14T10:00:00 --script "$work/play.txt" --record "$work/rec.jsonl" --dump-state "$work/first.json"
"${brevora[@]}" --headless --data-dir "$work/d" --replay "$work/rec.jsonl" --dump-state "$work/second.json"
python3 - "$work/first.json" "$work/second.json" <<'PY'
import json, sys
a, b = (json.load(open(p)) for p in sys.argv[1:])
for key in a:
    assert a[key] == b[key], f"{key}: {a[key]} != {b[key]}"
PY
# Without a display the window host prints the README's line and stops with status 2 instead of playing
# unseen on SDL's offscreen driver; so does a display that is named but cannot be opened.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "${brevora[@]}" --data-dir "$work/unseen" \
    > /dev/null 2> "$work/err.txt"
status=$?
set -e
readme="$source_dir/README.md"
if [ "$status" -ne 2 ] || [ "$(wc -l < "$work/err.txt")" -ne 1 ] || ! grep -qxF "    $(cat "$work/err.txt")" "$readme"; then
    echo "without a display: status $status, and not the README's one line:"
    cat "$work/err.txt"
    exit 1
fi
if [ ! -e /tmp/.X11-unix/X9876 ]; then
    set +e
    LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0" DISPLAY=:9876 \
        env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 "${brevora[@]}" --data-dir "$work/unseen" \
        > /dev/null 2> "$work/err.txt"
    status=$?
    set -e
    [ "$status" -eq 2 ] && grep -q '^brevora: the display cannot be opened' "$work/err.txt" ||
        { echo "an unreachable display: status $status"; cat "$work/err.txt"; exit 1; }
fi
echo "headless checks passed"
