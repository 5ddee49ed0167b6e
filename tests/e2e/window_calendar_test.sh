#!/usr/bin/env bash
# A player in the real window wins a calendar day from the month grid: the calendar tab, the 20th's cell,
# the play button bring back the day saved one point short of its target, one piece dragged onto the
# board with the mouse wins it, the win banner gives way to the result panel, and its continue button
# leads back to the grid, where the 20th is stamped. Every tap is a mouse click sent by the window system
# at the place a headless run of the same state locates. Usage: window_calendar_test.sh BREVORA
# SOURCE_DIR, through xvfb-run (see CMakeLists.txt).
here=$(dirname "$0")
source "$here/window_common.sh" "$@"

# The 20th of December 2026 is day 354 of its year. A first run leaves the tutorial done and the day's
# gift taken; the saved day has 799 points, an empty board and a tray of single cells.
printf 'pref set Guidance int 3\npref set GuideFinish int 1\nsettle\n' > "$work/seed.txt"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/data" --seed 7 --date 2026-12-23 \
  --script "$work/seed.txt" > /dev/null || fail "the headless run that seeds the data folder failed"
{
  echo "pref set First354 int 1"
  echo "pref set Score354 int 799"
  for k in 0 1 2; do echo "pref set UnderBlock${k}354 string 1"; done
  echo "settle"
} > "$work/day.txt"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/data" --seed 7 --date 2026-12-23 \
  --script "$work/day.txt" > /dev/null || fail "the headless run that stores the day failed"
cp -r "$work/data" "$work/where"

tab=Canvas/StartPanel/CalendarTabs/CalendarTab
day=Canvas/StartPanel/CalendarPage/_dateParent/Day20/Button
play=Canvas/StartPanel/CalendarPage/PlayGroup/calendarPlay
continue=Canvas/CalendarResult/calendarAccount/victorybtn/returnCalendar_Success
cat > "$work/where.txt" <<SCRIPT
frames 2
locate $tab
click $tab
settle
locate $day
click $day
settle
locate $play
click $play
settle
dump
drag 0 4 4
settle
locate $continue
SCRIPT
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/where" --seed 7 --date 2026-12-23 \
  --script "$work/where.txt" > "$work/where.out" || fail "the headless run that locates the buttons failed"
# Where slot 0's piece is drawn once the day is back (reference pixels: the window is the reference size).
read -r tab_x tab_y day_x day_y play_x play_y continue_x continue_y piece_x piece_y coins < <(
  python3 - "$work/where.out" "$tab" "$day" "$play" "$continue" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
at = {l["locate"]: (round(l["x"]), round(l["y"])) for l in lines if "locate" in l}
for path in sys.argv[2:]:
    print(*at[path], end=" ")
day = [l for l in lines if "tray" in l][-1]
print(round(day["tray"][0]["x"]), round(day["tray"][0]["y"]), day["coin"])
PY
)
[ -n "$piece_y" ] || fail "a button or the day's tray was not found"

start_stepping_window
wait_frames 5
click_at "$tab_x" "$tab_y"
wait_frames 10
click_at "$day_x" "$day_y"
mark=$(trace_mark)
click_at "$play_x" "$play_y"
# The day comes back and is saved; the target panel closes itself after 1 s.
wait_saved "$mark" '"UnderBlock0354":"1"' 120
wait_frames 120
# Slot 0's single cell dragged up into the middle of the empty board: one point more wins the day.
xdotool mousemove --window "$window" "$piece_x" "$piece_y" mousedown 1
wait_frames 2
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove --window "$window" "$piece_x" $((piece_y - step * 40))
  wait_frames 2
done
wait_frames 20
mark=$(trace_mark)
xdotool mouseup 1
# The piece is laid and the day saved; its point wins the day.
wait_saved "$mark" '"UnderBlock0354":"0"' 120
# The win banner 1.3 s, then the result panel with its win group.
wait_frames 240
click_at "$continue_x" "$continue_y"
# The wait before the way back (at most 3 s), the stamp's flight with its coins, and the copper trophy's
# rise: about 8 s in all.
wait_frames 600
status=0
close_window > /dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after Ctrl+Q"; exit 1; fi

python3 - "$work/end.json" "$coins" <<'PY'
import json, sys
end = json.load(open(sys.argv[1]))
coins = int(sys.argv[2])
assert end["mode"] == "Start", end["mode"]
calendar = end["calendar"]
assert calendar["page"] is True, "the calendar page is not shown"
assert calendar["title"] == "December 2026", calendar["title"]
cell = next(c for c in calendar["grid"] if c["day"] == 20)
assert cell["won"] and cell["done"], cell
assert calendar["monthWon"] == 1 and calendar["trophy"] == "copper", (calendar["monthWon"], calendar["trophy"])
assert calendar["day"] == 23, "the choice moves on to the latest day not yet won: %d" % calendar["day"]
assert calendar["account"]["shown"] is False, calendar["account"]
assert end["coin"] - coins in (2, 3), "the first win of a date pays 2 or 3 coins: %d to %d" % (coins, end["coin"])
print("the 20th won from the grid with one drag, its result panel, and its stamp on the grid")
PY
