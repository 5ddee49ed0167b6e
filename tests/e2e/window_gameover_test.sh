#!/usr/bin/env bash
# A player in the real window reaches the end of an endless game: a stored board with no room for the
# tray comes back through Continue, the bomb's bar runs out, the revive offer is declined with its
# no-thanks button, the new-best panel and the settlement's count-up follow, and its next-game button
# starts a fresh game, stored so (the best score kept, the board empty, a new tray). Every tap is a mouse
# click sent by the window system at the place a headless run of the same state locates. Usage:
# window_gameover_test.sh BREVORA SOURCE_DIR, through xvfb-run (see CMakeLists.txt).
here=$(dirname "$0")
source "$here/window_common.sh" "$@"

# The fourth endless game (its bombs cost a video and run a bar) on a board where every third cell along
# the diagonals is empty: no line is full and the square and the two bars on hand fit nowhere.
{
  echo "pref set Guidance int 3"
  echo "pref set GuidanceEnd int 1"
  echo "pref set isFirst int 1"
  echo "pref set Reel int 3"
  echo "pref set ClickBoom int 1"
  echo "pref set FailedPlayerIndex int 5"
  echo "pref set Index int 20"
  echo "pref set Score int 57"
  echo "pref set BestScore int 30"
  for r in 0 1 2 3 4 5 6 7 8 9; do
    for c in 0 1 2 3 4 5 6 7 8 9; do
      echo "pref set Grid$r$c int $(((r + c) % 3 == 0 ? 0 : 1))"
    done
  done
  echo "pref set UnderBlock0 string 25"
  echo "pref set UnderBlock1 string 23"
  echo "pref set UnderBlock2 string 24"
} > "$work/stuck.txt"
past_tutorial "$work/data"
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/data" --seed 7 --date 2026-12-23 \
  --script "$work/stuck.txt" > /dev/null || fail "the headless run that stores the stuck board failed"
cp -r "$work/data" "$work/where"

# Where the buttons are, asked of a headless run of the same state: each panel is located once it is up.
cat > "$work/where.txt" <<'SCRIPT'
frames 2
locate Canvas/StartPanel/StartButtons/Continue
click Canvas/StartPanel/StartButtons/Continue
wait 7.5
locate Canvas/Resurgence/NoThanks
click Canvas/Resurgence/NoThanks
wait 3
locate Canvas/Trophy/Continue
click Canvas/Trophy/Continue
wait 1
locate Canvas/Settlement/Next
SCRIPT
"$brevora" --headless --assets-dir "$assets" --data-dir "$work/where" --seed 7 --date 2026-12-23 \
  --script "$work/where.txt" > "$work/where.out" || fail "the headless run that locates the buttons failed"
read -r continue_x continue_y nothanks_x nothanks_y trophy_x trophy_y next_x next_y < <(python3 - "$work/where.out" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.startswith("{")]
at = {l["locate"]: (round(l["x"]), round(l["y"])) for l in lines if "locate" in l}
for path in ("Canvas/StartPanel/StartButtons/Continue", "Canvas/Resurgence/NoThanks", "Canvas/Trophy/Continue",
             "Canvas/Settlement/Next"):
    print(*at[path], end=" ")
print()
PY
)
[ -n "$next_y" ] || fail "a button was not located"

start_stepping_window
wait_frames 5
click_at "$continue_x" "$continue_y"
# The tray comes back (0.3 s), the bombs' bar runs 3 s, the offer scales in (0.3 s) and its no-thanks
# button is usable about 3 s later; the offer itself runs about 6 s.
wait_frames 470
click_at "$nothanks_x" "$nothanks_y"
# The offer goes (0.3 s), the board greys a cell a frame and the new best scales in (0.3 s).
wait_frames 150
click_at "$trophy_x" "$trophy_y"
# The trophy goes (0.3 s), the settlement scales in and counts up 40 steps of 0.05 s.
wait_frames 240
mark=$(trace_mark)
click_at "$next_x" "$next_y"
# The wait before the next game (at most 3 s), the panel goes, the board is wiped and stored, the new
# tray dealt.
wait_saved "$mark" '"Grid01":0' 420
wait_frames 90
status=0
close_window > /dev/null || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status after Ctrl+Q"; exit 1; fi

python3 - "$work/end.json" <<'PY'
import json, sys
end = json.load(open(sys.argv[1]))
assert end["screen"] == "game", end["screen"]
assert end["board"] == ["0" * 10] * 10, ("the next game's board is not empty", end["board"])
assert end["score"] == 0 and end["best"] == 57, (end["score"], end["best"])
assert len(end["tray"]) == 3 and all(p and p["usable"] for p in end["tray"]), end["tray"]
assert end["panels"] == [], end["panels"]
print("a stuck board, the bar, no thanks, the new best, the settlement and a fresh game stored")
PY
