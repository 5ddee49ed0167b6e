#!/usr/bin/env python3
"""Writes the daily calendar's page and its parts:

- assets/prefabs/UI/CalendarPage.json: the calendar page (the month title between the previous and next
  buttons, the weekday heads over the grid parent, the month's progress with its slider, totalText and
  finallyText, the trophy picture calendarTrophy with its glint and upgrade effect, the three tier markers
  boxs (child 1 an animated picture, child 2 the tier's image), the trophy button and the play button);
- assets/prefabs/UI/CalendarTabs.json: the tab bar of the start page (home and calendar tabs, child 1 of
  each its highlight) and the calendar tab's reminder dot;
- assets/prefabs/UI/CalendarGame.json: the day's parts of the game screen (its title with the date, its
  score and target);
- assets/prefabs/Date/Day.json: one day cell (child 0 the button whose image is the highlight and whose
  child 0 is the number with a gradient and an outline; child 1 the done mark);
- assets/prefabs/UI/Calendar.json: the Calendar component with the paths of everything it switches;
- the sprites they use under assets/sprites/UI/Calendar/ and the calendar icon.

    python3 tools/make_calendar_page.py            rewrite the assets
    python3 tools/make_calendar_page.py --check    exit 1 when a file on disk differs from what would be written
"""

import json
import os
import sys

import asset_files
import make_calendar_results
from make_challenge_ui import INK, PRESSED, card_sprite, image, label, node, particles, primary, svg

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ASSETS = os.path.join(ROOT, "assets")

# The grid: columns interval_LR apart from x -270, rows interval_TB apart.
INTERVAL_LR = 90
INTERVAL_TB = 70
CELL = (82, 64)
GRID_Y = 222
WEEKDAYS = ["S", "M", "T", "W", "T", "F", "S"]

PAGE = "Canvas/StartPanel/CalendarPage"
TABS = "Canvas/StartPanel/CalendarTabs"
GAME = "Canvas/GamePanel/CalendarGame"

# The number of a day that can be played: deep blue with a white rim; the calendar turns a day that has
# not come yet brown and takes its rim away.
DAY_NUMBER = ("#4f74ff", "#1c2f9c")


def clickable():
    return {"type": "Button", "transition": "ColorTint", "colors": PRESSED}


def stretch(name, children, active=True, components=None):
    entry = {"name": name, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}}
    if not active:
        entry["active"] = False
    if components:
        entry["components"] = components
    entry["children"] = children
    return entry


# ---- the day cell -------------------------------------------------------------------------------------------

def day_cell():
    number = label("1", 32, "#ffffff", gradient=DAY_NUMBER, outline="#ffffff", distance=(2, -2))
    return {
        "name": "Day",
        "rect": {"size": list(CELL)},
        "position": [0, 0, 0],
        "components": [image("UI/Calendar/DayCell", aspect=False), {"type": "Day"}],
        "children": [
            node("Button", [0, 0], CELL,
                 [image("UI/Calendar/DayHighlight", color="#ffffff00", raycast=True, aspect=False), clickable()],
                 [node("Number", [0, 1], [CELL[0], 52], [number])]),
            node("Done", [0, 0], [58, 58], [image("UI/Calendar/DayDone")], active=False),
        ],
    }


# ---- the calendar page --------------------------------------------------------------------------------------

def round_button(name, position, icon):
    return node(name, position, [68, 68], [image("UI/Calendar/RoundButton", raycast=True), clickable()],
                [node("Icon", [0, 3], [34, 34], [image(icon)])])


def weekday_heads():
    heads = []
    for a, letter in enumerate(WEEKDAYS):
        colour = "#ffe2a8" if a in (0, 6) else "#fff6e6"
        heads.append(node("Head%d" % a, [INTERVAL_LR * a - 270, 0], [80, 36],
                          [label(letter, 24, colour, outline=None)]))
    return node("Weekdays", [0, GRID_Y + 66], [640, 40], children=heads)


def tier_marker(index, x, caption):
    # Child 1 waits over the slot until the tier is reached, child 2 is the tier's medal.
    medal = ["Copper", "Silver", "Gold"][index]
    return node("Tier%d" % index, [x, 0], [64, 88], children=[
        node("Slot", [0, 10], [58, 58], [image("UI/Calendar/TierSlot")]),
        node("Lid", [0, 32.1], [50, 50], [image("UI/Calendar/TierLid"),
                                           {"type": "Animation", "clip": "box2", "playAutomatically": False,
                                            "clips": [box2_clip()]}]),
        node("Medal", [0, 27], [50, 50], [image("UI/Calendar/Medal" + medal)]),
        node("Caption", [0, -30], [80, 28], [label(caption, 20, "#dfe6ff", outline=None)]),
    ])


def box2_clip():
    # The lid hops and opens before its medal fades in.
    return {"name": "box2", "length": 0.3, "loop": False,
            "scale": [[0, 1], [0.12, 1.25], [0.3, 1]],
            "rotation": [[0, 0, 0, 0], [0.1, 0, 0, -12], [0.2, 0, 0, 12], [0.3, 0, 0, 0]]}


def progress():
    return node("Progress", [0, -278], [600, 180], [image("UI/Calendar/ProgressCard", aspect=False)], [
        node("calendarTrophy", [-205, 4], [128, 142], [image("UI/Calendar/Sketch/1")], [
            node("Glint", [0.8, 22], [120, 120], children=[
                node("Sparkle", [0, 0], [120, 120], [particles(
                    looping=True, duration=1.2, emissionRate=6, burstCount=0, startLifetime=0.9, startSpeed=18,
                    startSize=10, endSize=2, startColor=[1, 0.96, 0.78, 1], fadeOut=True, randomSeed=17)]),
            ], active=False),
            node("trophyEffect", [0, 0], [160, 160], children=[
                node("Burst", [0, 0], [160, 160], [particles(
                    duration=0.6, burstCount=28, startLifetime=0.8, startSpeed=150, startSize=14, endSize=4,
                    startColor=[1, 0.88, 0.4, 1], fadeOut=True, randomSeed=29)]),
            ], active=False),
        ]),
        node("Heading", [20, 54], [220, 36], [label("This month", 24, "#b9c6ff", "MiddleLeft", bold=False,
                                                     outline=None)]),
        node("totalText", [148, 54], [120, 40], [label("0/31", 30, "#ffffff", "MiddleRight",
                                                       gradient=("#fff6c8", "#ffc23a"), outline="#3b2000")]),
        node("slider", [90, 14], [300, 26], [image("UI/Calendar/SliderBack", aspect=False),
                                               {"type": "Slider", "fillRect": "Fill", "interactable": False}],
             [node("Fill", [0, 0], [0, 0], [image("UI/Calendar/SliderFill", aspect=False)])]),
        node("Tiers", [90, -44], [300, 90], children=[
            tier_marker(0, -110, "1"), tier_marker(1, 0, "15"), tier_marker(2, 110, ""),
        ]),
        node("finallyText", [200, -74], [80, 28], [label("31", 20, "#dfe6ff", outline=None)]),
        node("collectBtn", [252, 50], [64, 64], [image("UI/Calendar/RoundButton", raycast=True), clickable()],
             [node("Icon", [0, 3], [38, 38], [image("UI/Start/Trophy")])]),
    ])


def calendar_page():
    grid_back = node("Sheet", [0, 110], [628, 560], [image("UI/Calendar/Sheet", raycast=False, aspect=False)])
    return stretch("CalendarPage", [
        node("Title", [0, 478], [560, 70], [label("Daily Puzzle", 46, gradient=("#ffffff", "#c8d6ff"), outline=INK,
                                                  distance=(3, -3))]),
        node("Subtitle", [0, 428], [560, 34], [label("A new board every day: reach 800 points", 22, "#b9c6ff",
                                                     bold=False, outline=None)]),
        grid_back,
        node("MonthRow", [0, GRID_Y + 124], [628, 80], children=[
            round_button("Previous", [-248, 0], "UI/Calendar/ArrowLeft"),
            node("_dateTitle", [0, 0], [400, 60], [label("January 2026", 36, "#ffffff",
                                                         gradient=("#ffffff", "#ffe6b0"), outline="#5a2a08")]),
            round_button("Next", [248, 0], "UI/Calendar/ArrowRight"),
        ]),
        weekday_heads(),
        node("_dateParent", [0, GRID_Y], [640, 10]),
        progress(),
        node("PlayGroup", [0, -420], [380, 92], children=[
            primary("calendarPlay", [0, 0], "Play", icon="UI/Icons/Play", colour="Green", size=(380, 92)),
        ]),
    ], active=False, components=[image("UI/Calendar/PageBack", raycast=True, aspect=False)])


# ---- the tabs -----------------------------------------------------------------------------------------------

def tab(name, x, icon, caption):
    return node(name, [x, 0], [300, 96], [image("UI/Calendar/TabFace", color="#ffffff00", raycast=True,
                                                aspect=False), clickable()], [
        node("Icon", [0, 12], [44, 44], [image(icon)]),
        node("Highlight", [0, 0], [300, 96], [image("UI/Calendar/TabHighlight", aspect=False)]),
        node("Label", [0, -28], [200, 30], [label(caption, 22, "#ffffff", outline=None)]),
    ])


def calendar_tabs():
    return node("CalendarTabs", [0, -518], [640, 100], [image("UI/Calendar/TabBar", raycast=True, aspect=False)], [
        tab("HomeTab", -160, "UI/Icons/Home", "Home"),
        tab("CalendarTab", 160, "UI/Icons/Calendar", "Daily"),
        node("Reminder", [206, 30], [22, 22], [image("UI/Calendar/Dot")]),
    ])


# ---- the game screen's parts of a day ---------------------------------------------------------------------

def calendar_game():
    # The day's score takes the endless score's place (the endless score is hidden on a day's board).
    return node("CalendarGame", [0, 0], [640, 1136], children=[
        node("DayTitle", [40, 540], [340, 50], children=[
            node("Icon", [-140, 0], [40, 40], [image("UI/Icons/Calendar")]),
            node("calendarGameTime", [20, 0], [260, 46],
                 [label("January 1", 32, "#ffffff", gradient=("#ffffff", "#ffe6b0"), outline="#5a2a08")]),
        ], active=False),
        node("Day", [0, 0], [640, 1136], children=[
            node("calendarText", [0, 470], [300, 90],
                 [label("0", 64, "#ffffff", gradient=("#ffffff", "#cfe0ff"), outline=INK, distance=(3, -3))]),
            node("Target", [-212, 448], [170, 52], [image("UI/Calendar/TargetChip", aspect=False)], [
                node("Icon", [-54, 0], [32, 32], [image("UI/Start/Trophy")]),
                node("Value", [14, 0], [110, 40], [label("800", 28, "#ffffff", gradient=("#fff6c8", "#ffc23a"),
                                                         outline="#3b2000")]),
            ]),
        ], active=False),
    ])


# ---- the component --------------------------------------------------------------------------------------

def calendar_component():
    progress_path = PAGE + "/Progress"
    return {
        "name": "Calendar",
        "components": [{
            "type": "Calendar",
            "targetScore": 800,
            "interval_LR": INTERVAL_LR,
            "interval_TB": INTERVAL_TB,
            "circulation": 10,
            "dayTemplate": "Prefabs/Date/Day",
            "panel": ["Canvas/StartPanel/StartButtons", PAGE],
            "btn": [TABS + "/HomeTab", TABS + "/CalendarTab"],
            "btnLR": [PAGE + "/MonthRow/Previous", PAGE + "/MonthRow/Next"],
            "_dateParent": PAGE + "/_dateParent",
            "_dateTitle": PAGE + "/MonthRow/_dateTitle",
            "calendarPlay": PAGE + "/PlayGroup/calendarPlay",
            "calendarPanel": "Canvas/StartPanel",
            "commonPanel": "Canvas/GamePanel",
            "bottom": TABS,
            "specialArea": "Game/boxroot",
            "slider": progress_path + "/slider",
            "totalText": progress_path + "/totalText",
            "finallyText": progress_path + "/finallyText",
            "calendarTrophy": progress_path + "/calendarTrophy",
            "flowingLight": progress_path + "/calendarTrophy/Glint",
            "trophyEffect": progress_path + "/calendarTrophy/trophyEffect",
            "boxs": [progress_path + "/Tiers/Tier%d" % t for t in range(3)],
            "collectBtn": progress_path + "/collectBtn",
            "obj": [TABS + "/Reminder", PAGE + "/PlayGroup", GAME + "/Day", "Canvas/GamePanel/BestIcon"],
            "gameTitle": ["Canvas/GamePanel/Score", GAME + "/DayTitle"],
            "calendarText": GAME + "/Day/calendarText",
            "calendarGameTime": GAME + "/DayTitle/calendarGameTime",
            "settleJumpCalendar": "Canvas/Settlement/DailyPuzzle/settleJumpCalendar",
            "targetCount": "Canvas/CalendarTarget/Count",
            **make_calendar_results.result_paths(),
        }],
    }


PREFABS = {
    os.path.join("UI", "CalendarPage.json"): calendar_page,
    os.path.join("UI", "CalendarTabs.json"): calendar_tabs,
    os.path.join("UI", "CalendarGame.json"): calendar_game,
    os.path.join("Date", "Day.json"): day_cell,
}


# ---- sprites ----------------------------------------------------------------------------------------------

def gradient(name, top, bottom):
    return ('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>' % (name, top, bottom))


def sheet(width, height):
    """The paper sheet the days sit on: cream with a darker lower edge and two rings at the top."""
    body = "".join([
        '<rect x="6" y="14" width="%d" height="%d" rx="30" fill="#0a1033" opacity="0.7"/>' % (width - 12, height - 18),
        '<rect x="6" y="6" width="%d" height="%d" rx="30" fill="#c9a77a"/>' % (width - 12, height - 14),
        '<rect x="6" y="6" width="%d" height="%d" rx="30" fill="url(#paper)"/>' % (width - 12, height - 22),
        '<path d="M36 6 h%d a30 30 0 0 1 30 30 v90 h-%d v-90 a30 30 0 0 1 30 -30 z" fill="url(#band)"/>' % (
            width - 72, width - 12),
        '<rect x="6" y="126" width="%d" height="4" fill="#b9441a" opacity="0.5"/>' % (width - 12),
        '<rect x="7.5" y="7.5" width="%d" height="%d" rx="28.5" fill="none" stroke="#ffffff" '
        'stroke-opacity="0.6" stroke-width="3"/>' % (width - 15, height - 25),
    ])
    defs = gradient("paper", "#fff9ee", "#f6e6c8") + gradient("band", "#ff9a4a", "#e0561e")
    return svg(width, height, body, defs)


def arrow(direction):
    points = "40 16 24 32 40 48" if direction < 0 else "24 16 40 32 24 48"
    return svg(64, 64, '<polyline points="%s" fill="none" stroke="#ffffff" stroke-width="9" '
               'stroke-linecap="round" stroke-linejoin="round"/>' % points)


def calendar_icon():
    return svg(64, 64, "".join([
        '<rect x="8" y="12" width="48" height="44" rx="9" fill="#ffffff"/>',
        '<rect x="8" y="12" width="48" height="14" rx="7" fill="#ff8a3a"/>',
        '<rect x="8" y="20" width="48" height="6" fill="#ff8a3a"/>',
        '<rect x="18" y="6" width="6" height="14" rx="3" fill="#ffffff" stroke="#1b2559" stroke-width="2"/>',
        '<rect x="40" y="6" width="6" height="14" rx="3" fill="#ffffff" stroke="#1b2559" stroke-width="2"/>',
        '<rect x="16" y="32" width="8" height="7" rx="2" fill="#4f74ff"/>',
        '<rect x="28" y="32" width="8" height="7" rx="2" fill="#4f74ff"/>',
        '<rect x="40" y="32" width="8" height="7" rx="2" fill="#4f74ff"/>',
        '<rect x="16" y="43" width="8" height="7" rx="2" fill="#4f74ff"/>',
        '<rect x="28" y="43" width="8" height="7" rx="2" fill="#3cc25a"/>',
    ]))


def medal(rim, top, bottom, shine):
    return svg(50, 50, "".join([
        '<circle cx="25" cy="27" r="21" fill="%s"/>' % rim,
        '<circle cx="25" cy="25" r="21" fill="url(#m)"/>',
        '<circle cx="25" cy="25" r="15" fill="none" stroke="%s" stroke-width="2.5" opacity="0.8"/>' % shine,
        '<path d="M25 14 l3.2 6.6 l7.2 1 l-5.2 5 l1.3 7.2 l-6.5 -3.4 l-6.5 3.4 l1.3 -7.2 l-5.2 -5 l7.2 -1 z" '
        'fill="%s" opacity="0.9"/>' % shine,
    ]), gradient("m", top, bottom))


def sprites():
    out = {}
    out["UI/Calendar/PageBack"] = svg(640, 1136, '<rect width="640" height="1136" fill="url(#sky)"/>'
                                      '<circle cx="520" cy="120" r="220" fill="#3f57c8" opacity="0.25"/>'
                                      '<circle cx="90" cy="900" r="260" fill="#2a3ca0" opacity="0.25"/>',
                                      gradient("sky", "#2a3f9e", "#121a4a"))
    out["UI/Calendar/Sheet"] = sheet(628, 560)
    out["UI/Calendar/ProgressCard"] = card_sprite(600, 180, radius=30)
    out["UI/Calendar/DayCell"] = svg(82, 64, '<rect x="5" y="6" width="72" height="54" rx="14" fill="#ead4b0" '
                                     'opacity="0.55"/><rect x="5" y="4" width="72" height="54" rx="14" '
                                     'fill="#fffaf0" opacity="0.8"/>')
    out["UI/Calendar/DayHighlight"] = svg(82, 64, "".join([
        '<rect x="3" y="6" width="76" height="56" rx="16" fill="#b34a0e"/>',
        '<rect x="3" y="3" width="76" height="56" rx="16" fill="url(#hl)"/>',
        '<rect x="12" y="7" width="58" height="14" rx="7" fill="#ffffff" opacity="0.35"/>',
    ]), gradient("hl", "#ffd27a", "#ff8a2a"))
    out["UI/Calendar/DayDone"] = svg(58, 58, "".join([
        '<circle cx="29" cy="31" r="25" fill="#1d7a34"/>',
        '<circle cx="29" cy="29" r="25" fill="url(#ok)"/>',
        '<circle cx="29" cy="29" r="19" fill="none" stroke="#ffffff" stroke-opacity="0.6" stroke-width="2.5" '
        'stroke-dasharray="5 4"/>',
        '<path d="M18 30 L26 38 L41 21" fill="none" stroke="#ffffff" stroke-width="6" stroke-linecap="round" '
        'stroke-linejoin="round"/>',
    ]), gradient("ok", "#8ee86e", "#2ea043"))
    out["UI/Calendar/RoundButton"] = svg(68, 68, "".join([
        '<circle cx="34" cy="37" r="30" fill="#8a3a08"/>',
        '<circle cx="34" cy="34" r="30" fill="url(#rb)"/>',
        '<ellipse cx="34" cy="20" rx="18" ry="8" fill="#ffffff" opacity="0.3"/>',
    ]), gradient("rb", "#ffb25a", "#f0661e"))
    out["UI/Calendar/ArrowLeft"] = arrow(-1)
    out["UI/Calendar/ArrowRight"] = arrow(1)
    out["UI/Icons/Calendar"] = calendar_icon()
    out["UI/Calendar/SliderBack"] = svg(300, 26, '<rect x="1" y="3" width="298" height="22" rx="11" fill="#0c1338"/>'
                                        '<rect x="2.5" y="4.5" width="295" height="19" rx="9.5" fill="none" '
                                        'stroke="#6f86ff" stroke-opacity="0.5" stroke-width="2"/>')
    out["UI/Calendar/SliderFill"] = svg(300, 26, '<rect x="1" y="3" width="298" height="22" rx="11" fill="url(#f)"/>'
                                        '<rect x="8" y="6" width="284" height="6" rx="3" fill="#ffffff" '
                                        'opacity="0.4"/>', gradient("f", "#ffe066", "#ff9a1f"))
    out["UI/Calendar/TierSlot"] = svg(58, 58, '<circle cx="29" cy="31" r="26" fill="#070c2a" opacity="0.8"/>'
                                      '<circle cx="29" cy="29" r="26" fill="#1f2a6a"/><circle cx="29" cy="29" '
                                      'r="24.5" fill="none" stroke="#6f86ff" stroke-opacity="0.5" stroke-width="3"/>')
    out["UI/Calendar/TierLid"] = svg(50, 50, "".join([
        '<circle cx="25" cy="27" r="21" fill="#3a4580"/>',
        '<circle cx="25" cy="25" r="21" fill="#5d6aa8"/>',
        '<rect x="17" y="22" width="16" height="13" rx="3" fill="#c9d2ff"/>',
        '<path d="M19.5 22 v-4 a5.5 5.5 0 0 1 11 0 v4" fill="none" stroke="#c9d2ff" stroke-width="3"/>',
    ]))
    out["UI/Calendar/MedalCopper"] = medal("#6e3210", "#f0a56a", "#b5602a", "#ffe0c4")
    out["UI/Calendar/MedalSilver"] = medal("#5a6172", "#f4f7ff", "#a9b2c6", "#ffffff")
    out["UI/Calendar/MedalGold"] = medal("#8a5a00", "#ffe98a", "#f0a818", "#fffbe0")
    out["UI/Calendar/TabBar"] = svg(640, 100, '<rect x="0" y="0" width="640" height="100" fill="url(#bar)"/>'
                                    '<rect x="0" y="0" width="640" height="3" fill="#6f86ff" opacity="0.6"/>',
                                    gradient("bar", "#22307a", "#141c52"))
    out["UI/Calendar/TabFace"] = svg(300, 96, '<rect width="300" height="96" fill="#ffffff"/>')
    out["UI/Calendar/TabHighlight"] = svg(300, 96, "".join([
        '<rect x="60" y="6" width="180" height="82" rx="26" fill="#ffffff" opacity="0.12"/>',
        '<rect x="110" y="88" width="80" height="6" rx="3" fill="#ffb25a"/>',
    ]))
    out["UI/Calendar/Dot"] = svg(22, 22, '<circle cx="11" cy="11" r="10" fill="#ff4f4f" stroke="#ffffff" '
                                 'stroke-width="2.5"/>')
    out["UI/Calendar/TargetChip"] = svg(170, 52, '<rect x="2" y="6" width="166" height="44" rx="22" fill="#3b2000" '
                                        'opacity="0.6"/><rect x="2" y="2" width="166" height="44" rx="22" '
                                        'fill="#2b3a86"/><rect x="3.5" y="3.5" width="163" height="41" rx="20.5" '
                                        'fill="none" stroke="#ffc23a" stroke-opacity="0.8" stroke-width="3"/>')
    return out


# ---- writing ------------------------------------------------------------------------------------------------

def outputs():
    texts = {}
    for name, make in PREFABS.items():
        texts[os.path.join(ASSETS, "prefabs", name)] = json.dumps(make(), indent=2) + "\n"
    texts[os.path.join(ASSETS, "prefabs", "UI", "Calendar.json")] = json.dumps(calendar_component(), indent=2) + "\n"
    for sprite, text in sprites().items():
        texts[os.path.join(ASSETS, "sprites", sprite + ".svg")] = text
    return texts


if __name__ == "__main__":
    sys.exit(asset_files.main(__doc__, outputs, ROOT))
