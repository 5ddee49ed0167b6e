#!/usr/bin/env bash
# Starts the real window under a virtual display, waits for it, has the game take a picture, closes the
# window like a player would (Ctrl+Q through the window system) and checks the exit status and the picture.
# Run through xvfb-run (see CMakeLists.txt).
brevora=$1
source "$(dirname "$0")/window_common.sh"
printf 'frames 40\nscreenshot %s/window.png\n' "$work" > "$work/script.txt"
start_window --script "$work/script.txt"
# The script saves the picture after its frames; wait for the file, bounded.
for _ in $(seq 1 300); do [ -s "$work/window.png" ] && break; sleep 0.1; done
status=0
close_window || status=$?
if [ "$status" -ne 0 ]; then echo "brevora exited with $status"; exit 1; fi
python3 "$(dirname "$0")/png_check.py" "$work/window.png" 8
