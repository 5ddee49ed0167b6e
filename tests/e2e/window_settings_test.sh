#!/usr/bin/env bash
# A player in the real window: on the start screen taps new game, lays a piece with the mouse, opens the
# menu and turns the sound off, then quits with Ctrl+Q. The next start shows the sound switch still off.
# Every tap is a mouse click sent by the window system, at the place the same layout has headless (the
# window is the reference screen's size, so its pixels are the reference pixels). Usage:
# window_settings_test.sh BREVORA SOURCE_DIR, through xvfb-run (see CMakeLists.txt).
here=$(dirname "$0")
source "$here/window_common.sh" "$@"

# Where the buttons and the first tray piece are, asked of a headless run with the same seed and date.
# The piece is carried in ten steps from where it rests to (250, 680), under the finger over the middle of
# the board (the lifted piece then covers rows 2 to 6 or so).
path() {
  local step
  for step in 1 2 3 4 5 6 7 8 9 10; do
    echo $(($1 + step * (250 - $1) / 10)) $(($2 - step * ($2 - 680) / 10))
  done
}
cat > "$work/where.txt" <<SCRIPT
settle
locate Canvas/StartPanel/StartButtons/NewGame
click Canvas/StartPanel/StartButtons/NewGame
settle
dump
locate Canvas/GamePanel/GameButtons/Menu
click Canvas/GamePanel/GameButtons/Menu
settle
locate Canvas/Menu/Sound/Switch
SCRIPT
past_tutorial "$work/where"
past_tutorial "$work/data"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/where" --seed 7 --date 2026-12-23 \
  --script "$work/where.txt" > "$work/where.out" || fail "the headless run that locates the buttons failed"
read -r new_x new_y menu_x menu_y sound_x sound_y piece_x piece_y < <(python3 - "$work/where.out" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
at = {l["locate"]: (round(l["x"]), round(l["y"])) for l in lines if "locate" in l}
dump = next(l for l in lines if "board" in l)
piece = dump["tray"][0]
assert piece and piece["shown"], ("no piece rests in tray slot 0", dump["tray"])
print(*at["Canvas/StartPanel/StartButtons/NewGame"], *at["Canvas/GamePanel/GameButtons/Menu"],
      *at["Canvas/Menu/Sound/Switch"], round(piece["x"]), round(piece["y"]))
PY
)

printf 'settle\nscreenshot %s/start.png\n' "$work" > "$work/first.txt"
start_window --window 640x1136 --script "$work/first.txt" --dump-state "$work/first.json"
wait_for_file "$work/start.png"
mark=$(trace_mark)
click_at "$new_x" "$new_y"
# The new game saves its tray once it is dealt.
wait_saved "$mark" '"UnderBlock0":"' 240
# The tray slides in over half a second; then the piece is picked up and carried up onto the board.
wait_frames 60
xdotool mousemove --window "$window" "$piece_x" "$piece_y" mousedown 1
wait_frames 2
while read -r x y; do
  xdotool mousemove --window "$window" "$x" "$y"
  wait_frames 2
done < <(path "$piece_x" "$piece_y")
wait_frames 20
mark=$(trace_mark)
xdotool mouseup 1
wait_saved "$mark" '"UnderBlock0":"0"' 120
# The piece settles into its cells and a new tray may come (under a second and a half of game time); the
# menu opens in 0.3 s, and its switch is tapped once it is open.
wait_frames 90
click_at "$menu_x" "$menu_y"
wait_frames 40
click_at "$sound_x" "$sound_y"
# The knob slides over in 0.1 s; the switch is stored at once (the dump at quit shows it).
wait_frames 20
status=0
close_window > /dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after Ctrl+Q"; exit 1; fi

printf 'settle\nclick Canvas/StartPanel/StartButtons/Menu\nsettle\ndump\nscreenshot %s/menu.png\n' "$work" > "$work/second.txt"
start_window --window 640x1136 --script "$work/second.txt" > "$work/second.out"
wait_for_file "$work/menu.png"
status=0
close_window > /dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after Ctrl+Q"; exit 1; fi

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
first = json.load(open(os.path.join(work, "first.json")))
second = [json.loads(l) for l in open(os.path.join(work, "second.out")) if l.startswith('{"frame"')][-1]
filled = sum(row.count("1") for row in first["board"])
assert first["screen"] == "game" and filled > 0, ("no piece was laid in the new game", first["board"])
assert first["switches"]["sound"] is False, first["switches"]
assert second["panels"] == ["menu"], second["panels"]
assert second["switches"] == {"music": True, "sound": False, "shake": True}, second["switches"]
print("new game, a placement, the sound switch off, and off again at the next start")
PY
