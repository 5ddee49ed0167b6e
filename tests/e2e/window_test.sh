#!/usr/bin/env bash
# Starts the real window under a virtual display, waits for it, has the game take a picture, closes the
# window like a player would (Ctrl+Q through the window system) and checks the exit status and the picture.
# Usage: window_test.sh BREVORA SOURCE_DIR, through xvfb-run (see CMakeLists.txt).
source "$(dirname "$0")/window_common.sh" "$@"
printf 'frames 40\nscreenshot %s/window.png\n' "$work" > "$work/script.txt"
start_window --script "$work/script.txt"
# The script saves the picture after its frames.
wait_for_file "$work/window.png"
status=0
close_window || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status"; exit 1; fi
python3 "$(dirname "$0")/png_check.py" "$work/window.png" 8
