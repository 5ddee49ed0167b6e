#!/usr/bin/env bash
# A player in the real window wins a first challenge and opens its treasure boxes: on the start screen
# taps the challenge button, starts the first card, closes the rules, lays the level's pieces with the
# mouse along the winning line the level solver finds, and once the completion panel has closed into the
# boxes and they are shuffled, opens the middle place's box (the free one) and taps continue. The coins
# are checked in the preference database the window's run leaves. Every pointer event is sent by the
# window system: the taps and drags of a headless run with the same seed and date, played back with the
# same numbers of frames between them. Usage:
# window_rewards_test.sh BREVORA SOURCE_DIR SOLVER, through xvfb-run (see CMakeLists.txt).
here=$(dirname "$0")
source "$here/window_common.sh" "$@"
solver=${3:?usage: $0 BREVORA SOURCE_DIR SOLVER}

# A player who has finished the tutorial, with the challenges unlocked by the stars of the day. The run
# that seeds the data is the day's first start, the one that gives the day's gift, so the runs after it
# start on the start screen.
seed='pref set Guidance int 3\npref set GuideFinish int 1\npref set UnLock int 1\nsettle\npref set TodayStar int 20\n'
for data in "$work/data" "$work/where"; do
  printf "$seed" | "$brevora" --headless --assets-dir "$assets" --data-dir "$data" --seed 7 --date 2026-12-23 \
    --script - > /dev/null || fail "the run that seeds the data failed"
done

# The card the day gives first, and its winning line (one move per line: slot row col).
printf 'settle\ndump\n' | "$brevora" --headless --assets-dir "$assets" --data-dir "$work/where" --seed 7 \
  --date 2026-12-23 --script - > "$work/cards.out" || fail "the run that reads the day's cards failed"
level=$(python3 - "$work/cards.out" <<'PY'
import json, sys
dump = [json.loads(l) for l in open(sys.argv[1]) if l.startswith('{"frame"')][-1]
card = dump["challenges"]["cards"][0]
print(("flower" if card["kind"] == "Flower" else "common") + "/" + str(card["level"]))
PY
) || fail "the dump names no first card"
"$solver" --assets "$assets" "$assets/levels/$level.json" > "$work/solved.json" || fail "the solver failed on $level"
python3 - "$work/solved.json" > "$work/line.txt" <<'PY' || fail "the solver found no winning line for $level"
import json, sys
solved = json.loads(open(sys.argv[1]).read().splitlines()[0])
assert solved["winnable"] and solved["moves"], solved
for move in solved["moves"]:
    print(move["slot"], move["row"], move["col"])
PY

# The headless run that finds the places: its recording is what the mouse plays in the window. The box
# on the middle place is opened, whichever box the shuffle put there.
{
  printf 'settle\nclick Canvas/StartPanel/ChallengeButton\nsettle\nclick Canvas/PuzzleChallenge/Card0/Start\nsettle\n'
  printf 'click Canvas/ChallengeRull/Close\nsettle\n'
  while read -r slot row col; do printf 'drag %s %s %s\nsettle\n' "$slot" "$row" "$col"; done < "$work/line.txt"
  printf 'dump\n'
} > "$work/where.txt"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/where" --seed 7 --date 2026-12-23 \
  --script "$work/where.txt" > "$work/boxes.out" || fail "the headless run of the line failed"
middle=$(python3 - "$work/boxes.out" <<'PY'
import json, sys
dump = [json.loads(l) for l in open(sys.argv[1]) if l.startswith('{"frame"')][-1]
assert dump["panels"] == ["award"], dump["panels"]
boxes = dump["rewards"]["boxes"]
assert sorted(b["position"] for b in boxes) == [0, 1, 2], boxes
assert all(b["button"] == "free" for b in boxes), boxes
print([i for i, b in enumerate(boxes) if b["position"] == 1][0])
PY
) || fail "the win did not open the shuffled boxes"
# Rerun from the same seeded data with the box and continue taps, recorded.
rm -rf "$work/where" && mkdir -p "$work/where"
printf "$seed" | "$brevora" --headless --assets-dir "$assets" --data-dir "$work/where" --seed 7 --date 2026-12-23 \
  --script - > /dev/null || fail "the run that seeds the data failed"
{
  head -n -1 "$work/where.txt"
  printf 'click Canvas/Award/kind%s/Open\nsettle\nclick Canvas/Award/Continue\nsettle\ndump\n' "$middle"
} > "$work/open.txt"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/where" --seed 7 --date 2026-12-23 \
  --record "$work/where.jsonl" --script "$work/open.txt" > "$work/where.out" || fail "the headless run of the boxes failed"
python3 - "$work" "$middle" <<'PY' || fail "the headless run did not open the box"
import json, os, sys
work, middle = sys.argv[1], int(sys.argv[2])
dump = [json.loads(l) for l in open(os.path.join(work, "where.out")) if l.startswith('{"frame"')][-1]
assert dump["coin"] > 0, dump["coin"]
assert dump["challenges"]["cards"][0]["cleared"], dump["challenges"]
assert "award" not in dump["panels"], dump["panels"]
PY
pointer_events "$work/where.jsonl" "$work/events.txt" || fail "the recording's pointer events were not read"

printf 'settle\nscreenshot %s/start.png\nwait 900\n' "$work" > "$work/first.txt"
start_window --window 640x1136 --script "$work/first.txt" --dump-state "$work/final.json" > "$work/log.txt" 2>&1
wait_for_file "$work/start.png"
play_pointer_events "$work/events.txt"
wait_until "the box's coins" grep -q "Setting: box $middle pays" "$work/log.txt"
# The coins fly and continue closes the boxes into the page of the other cards.
wait_frames 240
status=0
close_window > /dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after Ctrl+Q"; exit 1; fi

python3 - "$work" "$middle" <<'PY'
import json, os, re, sqlite3, sys
work, middle = sys.argv[1], int(sys.argv[2])
final = json.load(open(os.path.join(work, "final.json")))
log = open(os.path.join(work, "log.txt")).read()
paid = re.search(r"Setting: box %d pays (\d+) coins; the balance is (\d+)" % middle, log)
assert paid, "no payout in the log"
amount, balance = int(paid.group(1)), int(paid.group(2))
assert 1 <= amount <= 5, amount
db = sqlite3.connect(os.path.join(work, "data", "prefs.db"))
prefs = dict(db.execute("SELECT key, ivalue FROM prefs WHERE type = 1").fetchall())
assert prefs.get("Coin") == balance and balance >= amount, (prefs.get("Coin"), balance, amount)
assert prefs.get("IsCleard0") == 1, prefs.get("IsCleard0")
assert prefs.get("IsFinishChallenge1Player") == 1, prefs.get("IsFinishChallenge1Player")
assert final["coin"] == balance, final["coin"]
assert final["challenges"]["cards"][0]["cleared"], final["challenges"]
assert "award" not in final["panels"], final["panels"]
print("a first challenge won with the mouse, the middle box opened for", amount, "coins; the balance",
      balance, "is in the preference database")
PY
