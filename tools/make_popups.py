#!/usr/bin/env python3
"""Writes the native pop-up view templates assets/prefabs/Popups/{PopupsMessageView,PopupsDialogView,
PopupsRateUsView}.json: a shade over the whole canvas that takes every touch below the pop-up, a centred
panel with the title and the message, and the kind's buttons in index order (message: ok; dialog: yes,
no; rate-us: rate, remind, declined). The view component names its texts and buttons by child path.

    python3 tools/make_popups.py            rewrite the templates
    python3 tools/make_popups.py --check    exit 1 when a file on disk differs from what would be written
"""

import argparse
import json
import os
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
FOLDER = os.path.join(ROOT, "assets", "prefabs", "Popups")

PANEL_WIDTH = 540
BUTTON_HEIGHT = 84
BUTTON_GAP = 18

# view type -> [(button name, colour)], in index order; wide buttons side by side, three stacked.
KINDS = {
    "PopupsMessageView": [("Ok", "#2f9bff")],
    "PopupsDialogView": [("Yes", "#34c759"), ("No", "#ff5a5f")],
    "PopupsRateUsView": [("Rate", "#ffb300"), ("Remind", "#2f9bff"), ("Declined", "#7a7f96")],
}


def label(name, text, size, rect_size, position, bold=False, color="#ffffff"):
    return {
        "name": name, "rect": {"size": list(rect_size)}, "position": [position[0], position[1], 0],
        # Labels never take touches, so a press on a caption reaches its button.
        "components": [{"type": "Text", "text": text, "fontSize": size, "bold": bold, "color": color,
                        "alignment": "MiddleCenter", "wrap": True, "raycastTarget": False}],
    }


def button(name, colour, rect_size, position):
    return {
        "name": name, "rect": {"size": list(rect_size)}, "position": [position[0], position[1], 0],
        "components": [{"type": "Image", "color": colour}, {"type": "Button", "transition": "ColorTint"}],
        "children": [label("Label", name, 34, (rect_size[0] - 20, rect_size[1] - 10), (0, 0), bold=True)],
    }


def button_places(count):
    """(size, centre) of each button relative to the top of the button area; the area's height."""
    if count <= 2:
        width = (PANEL_WIDTH - 60 - BUTTON_GAP * (count - 1)) / count
        first = -(PANEL_WIDTH - 60) / 2 + width / 2
        return [((width, BUTTON_HEIGHT), (first + i * (width + BUTTON_GAP), -BUTTON_HEIGHT / 2))
                for i in range(count)], BUTTON_HEIGHT
    width = PANEL_WIDTH - 60
    return [((width, BUTTON_HEIGHT), (0, -BUTTON_HEIGHT / 2 - i * (BUTTON_HEIGHT + BUTTON_GAP)))
            for i in range(count)], count * BUTTON_HEIGHT + (count - 1) * BUTTON_GAP


def view(kind):
    places, area = button_places(len(KINDS[kind]))
    text_height = 300
    panel_height = text_height + area + 40
    top = panel_height / 2
    buttons_top = top - text_height
    buttons = [button(name, colour, size, (x, buttons_top + y))
               for (name, colour), (size, (x, y)) in zip(KINDS[kind], places)]
    panel = {
        "name": "Panel", "rect": {"size": [PANEL_WIDTH, panel_height]},
        "components": [{"type": "Image", "color": "#1c2750"}],
        "children": [
            label("Title", "Title", 40, (PANEL_WIDTH - 40, 70), (0, top - 60), bold=True, color="#ffe27a"),
            label("Message", "Message", 30, (PANEL_WIDTH - 60, 170), (0, top - 190)),
        ] + buttons,
    }
    names = [name for name, _ in KINDS[kind]]
    return {
        "name": kind,
        "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        "components": [
            {"type": "Image", "color": "#000000a6"},
            {"type": kind, "title": "Panel/Title", "message": "Panel/Message",
             "buttons": ["Panel/" + n for n in names], "captions": ["Panel/" + n + "/Label" for n in names]},
        ],
        "children": [panel],
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    different = []
    os.makedirs(FOLDER, exist_ok=True)
    for kind in KINDS:
        path = os.path.join(FOLDER, kind + ".json")
        text = json.dumps(view(kind), indent=2) + "\n"
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old == text:
            continue
        if args.check:
            different.append(path)
        else:
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
    for path in different:
        print("differs: " + os.path.relpath(path, ROOT), file=sys.stderr)
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
