#!/usr/bin/env bash
# A player in the real window loses a calendar day and tries again: a saved day at 600 points with no
# room for its squares comes back through the calendar tab and the play button, the bomb's bar runs out,
# the loss banner gives way to the result panel (the first loss message taken), and its try-again button
# lays the day's level out afresh. Every tap is a mouse click sent by the window system at the place a
# headless run of the same state locates. Usage: window_calendar_result_test.sh BREVORA SOURCE_DIR,
# through xvfb-run (see CMakeLists.txt).
here=$(dirname "$0")
source "$here/window_common.sh" "$@"

# The 23rd of December 2026 is day 357 of its year. A first run leaves the tutorial done and the day's
# gift taken; the saved day's blocks stand on every other cell of every other row.
printf 'pref set Guidance int 3\npref set GuideFinish int 1\nsettle\n' > "$work/seed.txt"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/data" --seed 7 --date 2026-12-23 \
  --script "$work/seed.txt" > /dev/null || fail "the headless run that seeds the data folder failed"
{
  echo "pref set First357 int 1"
  echo "pref set Score357 int 600"
  for r in 1 3 5 7 9; do
    for c in 1 3 5 7 9; do echo "pref set Grid$r${c}357 int 1"; done
  done
  for k in 0 1 2; do echo "pref set UnderBlock${k}357 string 25"; done
  echo "settle"
} > "$work/stuck.txt"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/data" --seed 7 --date 2026-12-23 \
  --script "$work/stuck.txt" > /dev/null || fail "the headless run that stores the stuck day failed"
cp -r "$work/data" "$work/where"

tab=Canvas/StartPanel/CalendarTabs/CalendarTab
play=Canvas/StartPanel/CalendarPage/PlayGroup/calendarPlay
restart=Canvas/CalendarResult/calendarAccount/defeatbtn/defeatRestart
cat > "$work/where.txt" <<SCRIPT
frames 2
locate $tab
click $tab
settle
locate $play
click $play
settle
locate $restart
click $restart
settle
dump
SCRIPT
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/where" --seed 7 --date 2026-12-23 \
  --script "$work/where.txt" > "$work/where.out" || fail "the headless run that locates the buttons failed"
# The same run restarts the day too: a cell where the day's level differs from the stuck board tells
# the window's save of the fresh board apart.
read -r tab_x tab_y play_x play_y restart_x restart_y fresh < <(python3 - "$work/where.out" "$tab" "$play" "$restart" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
at = {l["locate"]: (round(l["x"]), round(l["y"])) for l in lines if "locate" in l}
for path in sys.argv[2:]:
    print(*at[path], end=" ")
board = [l for l in lines if "board" in l][-1]["board"]
stuck = ["0" * 10 if r % 2 == 0 else "01" * 5 for r in range(10)]
cell = next((r, c) for r in range(10) for c in range(10) if board[r][c] != stuck[r][c])
print('"Grid%d%d357":%s' % (cell[0], cell[1], board[cell[0]][cell[1]]))
PY
)
[ -n "$fresh" ] || fail "a button or the day's level was not found"

start_stepping_window
wait_frames 5
click_at "$tab_x" "$tab_y"
wait_frames 10
mark=$(trace_mark)
click_at "$play_x" "$play_y"
# The day comes back and is saved, the target panel shows 1 s, the bombs' bar runs 3 s, the loss banner
# 1.3 s, then the result panel opens and its ring fills over 1 s.
wait_saved "$mark" '"UnderBlock0357":"25"' 120
wait_frames 420
mark=$(trace_mark)
click_at "$restart_x" "$restart_y"
# The wait before the restart (at most 3 s), then the level laid out afresh and saved.
wait_saved "$mark" "$fresh" 420
wait_frames 60
status=0
close_window > /dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after Ctrl+Q"; exit 1; fi

python3 - "$work/end.json" <<'PY'
import json, sys
end = json.load(open(sys.argv[1]))
stuck = ["0" * 10 if r % 2 == 0 else "01" * 5 for r in range(10)]
assert end["mode"] == "Calendar", end["mode"]
assert end["board"] != stuck, "the stuck board came back instead of the day's level"
assert end["score"] == 0, end["score"]
calendar = end["calendar"]
assert calendar["day"] == 23 and calendar["totalLevel"] == 357, (calendar["day"], calendar["totalLevel"])
assert calendar["isAccount"] is False and calendar["account"]["shown"] is False, calendar["account"]
assert calendar["serial"] == 1, calendar["serial"]
assert len(end["tray"]) == 3 and all(p for p in end["tray"]), end["tray"]
print("a stuck day lost at 600 points, its result panel, and the day's level laid out afresh")
PY
