#!/usr/bin/env bash
# A player in the real window plays a challenge: on the start screen taps the challenge button, starts
# the first card of the page, reads the rules and closes them, then lays the level's pieces with the
# mouse along the winning line the level solver finds, until the completion panel shows; the treasure
# boxes of a first win follow (window_rewards_test.sh opens them). Every pointer event is sent by the window system (the window is the reference
# screen's size, so its pixels are the reference pixels): the taps and drags a headless run makes for
# the same line, played back frame by frame. Usage:
# window_challenge_test.sh BREVORA SOURCE_DIR SOLVER, through xvfb-run (see CMakeLists.txt).
here=$(dirname "$0")
source "$here/window_common.sh" "$@"
solver=${3:?usage: $0 BREVORA SOURCE_DIR SOLVER}

# The day's first card is the easy remove-every-block level 102; its winning line, one move per line:
# slot row col.
"$solver" --assets "$assets" "$assets/levels/common/102.json" > "$work/solved.json" || fail "the solver failed"
python3 - "$work/solved.json" > "$work/line.txt" <<'PY' || fail "the solver found no winning line"
import json, sys
solved = json.loads(open(sys.argv[1]).read().splitlines()[0])
assert solved["winnable"] and solved["moves"], solved
for move in solved["moves"]:
    print(move["slot"], move["row"], move["col"])
PY

# The challenges unlocked with the stars of the day, as the star bar leaves them, before the game starts:
# the button reads the unlock when the scene wakes. The same for the window's data folder and for the
# headless one that finds the places.
# The day's first card is pinned to the easy remove-every-block level 102 in that run, the day's first
# start, so the later runs of the same day keep it.
goal=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["target"])' "$assets/levels/common/102.json")
unlock="pref set Guidance int 3\npref set GuideFinish int 1\npref set UnLock int 1\nsettle\npref set TodayStar int 20\npref set TodayTarget0 int 0\npref set TodayLevelId0 int 102\npref set ChallengeInfoTitle0 int $goal\n"
for data in "$work/data" "$work/where"; do
  printf "$unlock" | "$brevora" --headless --assets-dir "$assets" --data-dir "$data" --seed 7 --date 2026-12-23 \
    --script - > /dev/null || fail "the run that unlocks the challenges failed"
done

# The pointer events that play it, asked of a headless run with the same seed and date that taps the
# buttons and drags the pieces along the line: its recording is played in the window with the same
# numbers of frames between events (a scripted window steps by the fixed frame time, as headless runs
# do), so every tap and press meets the game in the state the headless run met it in.
{
  printf 'settle\nclick Canvas/StartPanel/ChallengeButton\nsettle\nclick Canvas/PuzzleChallenge/Card0/Start\nsettle\n'
  printf 'click Canvas/ChallengeRull/Close\nsettle\n'
  while read -r slot row col; do printf 'drag %s %s %s\nsettle\n' "$slot" "$row" "$col"; done < "$work/line.txt"
  printf 'dump\n'
} > "$work/where.txt"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/where" --seed 7 --date 2026-12-23 \
  --record "$work/where.jsonl" --script "$work/where.txt" > "$work/where.out" || fail "the headless run of the line failed"
python3 - "$work" <<'PY' || fail "the headless run did not win the level along the solver's line"
import json, os, sys
work = sys.argv[1]
dump = [json.loads(l) for l in open(os.path.join(work, "where.out")) if l.startswith('{"frame"')][-1]
assert dump["level"]["progress"] >= dump["level"]["target"], dump["level"]
# A first win of the card today: the treasure boxes follow the completion panel.
assert dump["panels"] == ["award"], dump["panels"]
PY
pointer_events "$work/where.jsonl" "$work/events.txt" || fail "the recording's pointer events were not read"

# The window's script goes on waiting while the mouse plays, so that every frame steps by the fixed frame
# time as the headless run's did: a lifted piece rises by a step per frame for its first moments, so
# frames of another length would put it elsewhere under the same pointer.
printf 'settle\nscreenshot %s/start.png\nwait 900\n' "$work" > "$work/first.txt"
start_window --window 640x1136 --script "$work/first.txt" --dump-state "$work/final.json" > "$work/log.txt" 2>&1
wait_for_file "$work/start.png"
play_pointer_events "$work/events.txt"
wait_until "the completion panel" grep -q "Setting: challenge card 0 complete" "$work/log.txt"
# The panel stays 2 s, closes in 0.3 s, and the treasure boxes open 0.1 s later.
wait_frames 240
status=0
close_window > /dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after Ctrl+Q"; exit 1; fi

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
final = json.load(open(os.path.join(work, "final.json")))
log = open(os.path.join(work, "log.txt")).read()
level = final["level"]
assert final["mode"] == "Common" and level["levelId"] == 102, (final["mode"], level)
assert level["progress"] >= level["target"], level
assert final["panels"] == ["award"], final["panels"]
print("challenge page, card 0, the rules, the solver's line laid with the mouse, completed at",
      level["title"], "and the treasure boxes")
PY
