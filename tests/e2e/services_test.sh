#!/usr/bin/env bash
# The service layer from the outside: a headless run with a clearing placement reports the statistic
# with its "value" to analytics.jsonl, keeps the run's log in a fresh OutLog.txt, and its state dumps list
# the events the analytics file holds.
set -euo pipefail
# The program and the source tree it was built from, both given by CMake.
brevora=("$1" --assets-dir "$2/assets")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data="$work/data"
mkdir -p "$data"
printf 'a line of the previous run\n' > "$data/OutLog.txt"

# A first start: the day's gift is collected and the tutorial skipped. Seed 3 then deals pieces that fill
# row 0 in five placements; the fifth clears it. The score is raised just
# before, so that the clear passes 500 and sends Arrive500Player.
cat > "$work/play.txt" <<'SCRIPT'
pref set uuid string e2e-device
settle
click Canvas/GetItems/getitemsBG/Collect
settle
click Canvas/Guide/skipGuidance/Skip
settle
drag 0 0 0
settle
drag 2 0 3
settle
drag 1 3 0
settle
drag 2 0 6
settle
pref set Score int 400
drag 0 0 9
settle
dump
quit
SCRIPT
"${brevora[@]}" --headless --data-dir "$data" --seed 3 --date 2025-03-09T10:00:00 --script "$work/play.txt" \
    --dump-state "$work/state.json" > "$work/dump.jsonl"

python3 - "$data" "$work/dump.jsonl" "$work/state.json" <<'PY'
import json, os, sys
data, dump_file, state_file = sys.argv[1:]
dump = json.loads(open(dump_file).read().splitlines()[-1])
state = json.load(open(state_file))

assert dump["board"][0] == "0000000000" and dump["score"] >= 500, \
    f"the placements no longer clear row 0 past 500 (dealing changed?): {dump['board'][0]} score {dump['score']}"

lines = [json.loads(line) for line in open(os.path.join(data, "analytics.jsonl"))]
events = [(line["event"], line["params"]) for line in lines]
expected = ("Arrive500Player", {"value": "e2e-device_"})
assert expected in events, f"analytics.jsonl lacks {expected}: {events}"
assert ("DAU", {}) in events, events
# The attribution plug-in's own play-time event of the first run, beside the board's records of the quit.
quit_event = next((e for e in events if e[0] == "FirstGameTime" and "PlayTime" in e[1]), None)
assert quit_event and quit_event[1]["PlayTime"].endswith("s"), events

def analytics(entries):
    return [(e["analytics"], e["params"]) for e in entries if "analytics" in e]
assert expected in analytics(dump["events"]), f"the dump lacks {expected}: {dump['events']}"
assert quit_event in analytics(state["events"]), f"the final dump lacks {quit_event}: {state['events']}"

log = open(os.path.join(data, "OutLog.txt"), encoding="utf-8").read().splitlines()
assert "a line of the previous run" not in log, "OutLog.txt was not started afresh"
for line in ("AndroidGameCenter: Login Success!", "SceneBase: application quits"):
    assert line in log, f"OutLog.txt lacks '{line}': {log}"
text = "\n".join(log)
for secret in ("brevora-attribution-local", "brevora-ads-local"):
    assert secret not in text, f"a service key reached the log"
PY

# A second run the same day: no second "DAU"; the second start and its play time are reported.
count=$(wc -l < "$data/analytics.jsonl")
printf 'settle\nquit\n' | "${brevora[@]}" --headless --data-dir "$data" --seed 3 --date 2025-03-09T18:00:00 --script - > /dev/null
python3 - "$data" "$count" <<'PY'
import json, os, sys
data, before = sys.argv[1], int(sys.argv[2])
lines = [json.loads(line) for line in open(os.path.join(data, "analytics.jsonl"))]
second = [(line["event"], line["params"]) for line in lines[before:]]
assert [name for name, _ in second].count("DAU") == 0, second
# Each sender once: the attribution plug-in's own event of the run, then the board's record.
assert [params for name, params in second if name == "TwiceLoginPlayer"] == [{}, {"value": "e2e-device_"}], second
second_time = [params for name, params in second if name == "SecondGameTime"]
assert len(second_time) == 2 and second_time[0]["PlayTime"].endswith("s"), second
assert second_time[1] == {"value": "e2e-device_0"}, second
PY
# Development runs may put simulated advertising and game services in place of the real plug-ins.
printf 'settle\nquit\n' | "${brevora[@]}" --headless --simulated-services --data-dir "$work/simulated" --script - > /dev/null
grep -qx 'SDKManager: simulated advertising and game services' "$work/simulated/OutLog.txt"
! grep -q 'AndroidGameCenter' "$work/simulated/OutLog.txt"
echo "services checks passed"
