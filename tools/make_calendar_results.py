#!/usr/bin/env python3
"""Writes the daily calendar's result screens:

- assets/prefabs/UI/CalendarResult.json: the loss and win banners (noPlaceLeft, challengeSuccess: child 0
  the shade, child 1 the ribbon that sweeps in), the result panel calendarAccount (child 0 its shade, child 2 the progress
  ring, child 3 the percentage group whose child 1 is the percentage and whose child 2 holds the loss
  messages defeatText, child 4 the win group with repetitionText) and its button groups victorybtn
  (returnCalendar_Success) and defeatbtn (defeatRestart, returnCalendar);
- assets/prefabs/UI/SuccessAni.json: successAniPanel (child 0 the coin counter: its icon and its text;
  child 1 three coins; child 2 the stamp that flies onto the won date);
- assets/prefabs/UI/TrophyCollect.json: collectPanel with one object per month (child 0 its trophy picture)
  and its close button collectReturnBtn;
- the sprites they use under assets/sprites/UI/Calendar/ (the monthly cups come from make_trophy_sprites.py).

    python3 tools/make_calendar_results.py            rewrite the assets
    python3 tools/make_calendar_results.py --check    exit 1 when a file on disk differs from what would be written
"""

import json
import math
import os
import sys

import asset_files
from make_challenge_ui import INK, PRESSED, card_sprite, image, label, node, particles, primary, quiet, svg, title

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ASSETS = os.path.join(ROOT, "assets")

MONTHS = ["January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
          "November", "December"]

# What a lost day says, one message per loss in turn.
LOSS_MESSAGES = [
    "The board filled up before the target.\nA fresh board is one tap away!",
    "So close! Every line you clear\nbrings the target nearer.",
    "Out of room this time.\nPlan a spot for the long pieces!",
]


def stretch(name, children, active=True, components=None):
    entry = {"name": name, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}}
    if not active:
        entry["active"] = False
    if components:
        entry["components"] = components
    entry["children"] = children
    return entry


def shade_colour(colour):
    # A plain colour over the whole screen that takes every touch.
    return {"type": "Image", "sprite": None, "color": colour, "raycastTarget": True}


def filled(sprite, method, origin=0, amount=1.0, color="#ffffff"):
    return {"type": "Image", "sprite": sprite, "color": color, "imageType": "Filled", "fillMethod": method,
            "fillOrigin": origin, "fillAmount": amount, "preserveAspect": False, "raycastTarget": False}


# ---- the banners ------------------------------------------------------------------------------------------

def banner(name, ribbon, words, colours, icon):
    # The shade takes every touch while the banner shows, so the board cannot be played under it.
    return stretch(name, [
        stretch("Shade", [], components=[shade_colour("#00000000")]),
        node("Ribbon", [0, 60], [640, 190], [filled(ribbon, "Horizontal")]),
        node("Icon", [0, 168], [120, 120], [image(icon)]),
        node("Words", [0, 62], [560, 90], [label(words, 54, gradient=colours[:2], outline=colours[2],
                                                 distance=(3, -3))]),
    ], active=False)


# ---- the result panel ---------------------------------------------------------------------------------------

def message(index, text):
    return node("Message%d" % index, [0, 0], [470, 90],
                [label(text, 25, "#dfe6ff", bold=False, outline=None, wrap=True)], active=index == 0)


def calendar_account():
    ring_centre = [0, 96]
    return stretch("calendarAccount", [
        stretch("Shade", [], components=[shade_colour("#05081c99")]),
        node("Card", [0, 0], [540, 760], [image("UI/Calendar/ResultCard", raycast=True, aspect=False)], [
            title("Daily Challenge", 332, width=480, size=40),
            node("RingBack", ring_centre, [270, 270], [image("UI/Calendar/RingBack")]),
        ]),
        node("Ring", ring_centre, [270, 270], [filled("UI/Calendar/Ring", "Radial360", origin=2, amount=0)]),
        node("Percentage", [0, 0], [540, 760], children=[
            node("Caption", [0, ring_centre[1] - 44], [200, 36],
                 [label("of the target", 22, "#b9c6ff", bold=False, outline=None)]),
            node("Percent", [0, ring_centre[1] + 12], [220, 90],
                 [label("0%", 68, gradient=("#ffffff", "#cfe0ff"), outline=INK, distance=(3, -3))]),
            node("defeatText", [0, -108], [470, 90], children=[message(i, t) for i, t in enumerate(LOSS_MESSAGES)]),
        ]),
        node("Win", [0, 0], [540, 760], active=False, children=[
            node("Check", ring_centre, [150, 150], [image("UI/Calendar/Check")]),
            node("StarLeft", [-172, ring_centre[1] + 54], [56, 56], [image("UI/Icons/Star")]),
            node("StarRight", [172, ring_centre[1] + 54], [56, 56], [image("UI/Icons/Star")]),
            node("StarTop", [142, ring_centre[1] + 124], [38, 38], [image("UI/Icons/Star")]),
            node("repetitionText", [0, -108], [470, 90],
                 [label("You complete the daily challenge!", 27, "#ffffff", outline=None, wrap=True)]),
        ]),
        node("victorybtn", [0, 0], [540, 760], active=False, children=[
            primary("returnCalendar_Success", [0, -250], "Continue", icon="UI/Icons/Play", colour="Green"),
        ]),
        node("defeatbtn", [0, 0], [540, 760], active=False, children=[
            primary("defeatRestart", [0, -214], "Try again", icon="UI/Icons/NewGame"),
            quiet("returnCalendar", [0, -310], "Back to calendar", size=(300, 72)),
        ]),
    ], active=False)


def calendar_result():
    return stretch("CalendarResult", [
        banner("noPlaceLeft", "UI/Calendar/RibbonLoss", "No space left!", ("#ffffff", "#ffd6cf", "#5a1410"),
               "UI/Challenge/NoMoves"),
        banner("challengeSuccess", "UI/Calendar/RibbonWin", "Target reached!", ("#fffbe0", "#ffd84a", "#6e2a00"),
               "UI/Start/Trophy"),
        calendar_account(),
    ])


# ---- the success animation ----------------------------------------------------------------------------------

def success_ani():
    coins = [node("Coin%d" % k, [-35 + 35 * k, 0], [56, 56], [image("UI/Game/Coin")], scale=0) for k in range(3)]
    return stretch("SuccessAni", [
        stretch("successAniPanel", [
            node("Counter", [200, 530], [190, 64], [image("UI/Game/CoinGroove", aspect=False)], [
                node("Icon", [-62, 2], [50, 50], [image("UI/Game/Coin")]),
                node("Text", [22, 2], [120, 54],
                     [label("0", 38, alignment="MiddleLeft", gradient=("#fff6c8", "#ffc23a"), outline="#3b2000",
                            distance=(2, -2))]),
            ], active=False),
            node("Coins", [0, 40], [200, 80], children=coins, active=False),
            node("Stamp", [0, 40], [300, 300], [image("UI/Calendar/Stamp")], active=False),
        ], active=False),
    ])


# ---- the trophy collection ----------------------------------------------------------------------------------

def month_object(m):
    col, row = (m - 1) % 3, (m - 1) // 3
    return node(str(m), [-160 + 160 * col, 250 - 166 * row], [150, 160],
                [image("UI/Calendar/TrophySlot", aspect=False)], [
                    node("Trophy", [0, 12], [104, 114], [image("UI/Calendar/Sketch/%d" % m)]),
                    node("Month", [0, -60], [146, 30],
                         [label(MONTHS[m - 1], 20, "#dfe6ff", outline=None)]),
                ])


def trophy_collect():
    return stretch("TrophyCollect", [
        stretch("collectPanel", [
            stretch("Dim", [], components=[shade_colour("#05081ccc")]),
            node("Card", [0, 20], [560, 820], [image("UI/Calendar/CollectCard", raycast=True, aspect=False)]),
            title("Trophies", 388, width=400, size=42),
            node("Hint", [0, 334], [500, 36],
                 [label("Copper for 1 day, silver for 15, gold for all", 22, "#b9c6ff", bold=False, outline=None)]),
            node("Months", [0, -30], [520, 680], children=[month_object(m) for m in range(1, 13)]),
            node("collectReturnBtn", [232, 396], [64, 64],
                 [image("UI/Screens/CloseButton", raycast=True),
                  {"type": "Button", "transition": "ColorTint", "colors": PRESSED}]),
        ], active=False),
    ])


def result_paths():
    """The Calendar component's scene values for these screens: the object each of its result and
    collection fields finds (the calendar page's maker adds them to the component)."""
    account = "Canvas/CalendarResult/calendarAccount"
    collection = "Canvas/TrophyCollect/collectPanel"
    return {
        "noPlaceLeft": "Canvas/CalendarResult/noPlaceLeft",
        "challengeSuccess": "Canvas/CalendarResult/challengeSuccess",
        "calendarAccount": account,
        "victorybtn": account + "/victorybtn",
        "defeatbtn": account + "/defeatbtn",
        "defeatRestart": account + "/defeatbtn/defeatRestart",
        "returnCalendar": account + "/defeatbtn/returnCalendar",
        "returnCalendar_Success": account + "/victorybtn/returnCalendar_Success",
        "defeatText": account + "/Percentage/defeatText",
        "repetitionText": account + "/Win/repetitionText",
        "successAniPanel": "Canvas/SuccessAni/successAniPanel",
        "collectPanel": collection,
        "collectReturnBtn": collection + "/collectReturnBtn",
        "collectObject": [collection + "/Months/%d" % m for m in range(1, 13)],
    }


PREFABS = {
    "CalendarResult": calendar_result,
    "SuccessAni": success_ani,
    "TrophyCollect": trophy_collect,
}


# ---- sprites ---------------------------------------------------------------------------------------------------

def ribbon(width, height, top, bottom, rim):
    """A ribbon across the screen with folded ends."""
    h = height
    body = "".join([
        '<path d="M0 %d L60 %d L44 %d L60 %d L0 %d Z" fill="%s"/>' % (30, 30, h / 2 + 10, h - 10, h - 10, rim),
        '<path d="M%d %d L%d %d L%d %d L%d %d L%d %d Z" fill="%s"/>' % (
            width, 30, width - 60, 30, width - 44, h / 2 + 10, width - 60, h - 10, width, h - 10, rim),
        '<rect x="40" y="14" width="%d" height="%d" rx="18" fill="url(#band)"/>' % (width - 80, h - 40),
        '<rect x="56" y="24" width="%d" height="10" rx="5" fill="#ffffff" opacity="0.35"/>' % (width - 112),
        '<rect x="41.5" y="15.5" width="%d" height="%d" rx="16.5" fill="none" stroke="#ffffff" '
        'stroke-opacity="0.5" stroke-width="3"/>' % (width - 83, h - 43),
    ])
    defs = ('<linearGradient id="band" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
            '<stop offset="1" stop-color="%s"/></linearGradient>' % (top, bottom))
    return svg(width, height, body, defs)


def stamp():
    """The seal that lands on a won date: a round badge with a check and a serrated rim."""
    cx = cy = 150
    teeth = []
    for k in range(48):
        r = 142 if k % 2 == 0 else 128
        a = math.radians(7.5 * k)
        teeth.append("%.1f %.1f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    body = "".join([
        '<path d="M%s Z" fill="#0f5a28"/>' % " L".join(teeth),
        '<circle cx="150" cy="150" r="118" fill="url(#seal)"/>',
        '<circle cx="150" cy="150" r="100" fill="none" stroke="#ffffff" stroke-opacity="0.7" stroke-width="6" '
        'stroke-dasharray="14 9"/>',
        '<path d="M96 154 L136 192 L208 112" fill="none" stroke="#0f5a28" stroke-width="34" stroke-linecap="round" '
        'stroke-linejoin="round"/>',
        '<path d="M96 150 L136 188 L208 108" fill="none" stroke="#ffffff" stroke-width="24" stroke-linecap="round" '
        'stroke-linejoin="round"/>',
        '<path d="M70 96 C92 62 130 46 170 50" fill="none" stroke="#ffffff" stroke-width="10" '
        'stroke-linecap="round" opacity="0.4"/>',
    ])
    defs = ('<radialGradient id="seal" cx="0.4" cy="0.35" r="0.75"><stop offset="0" stop-color="#9af07a"/>'
            '<stop offset="1" stop-color="#2c9a3a"/></radialGradient>')
    return svg(300, 300, body, defs)


def sprites():
    out = {}
    out["UI/Calendar/ResultCard"] = card_sprite(540, 760, header=112)
    out["UI/Calendar/CollectCard"] = card_sprite(560, 820, header=112)
    out["UI/Calendar/RibbonLoss"] = ribbon(640, 190, "#ff7a5c", "#c2331f", "#7a1c10")
    out["UI/Calendar/RibbonWin"] = ribbon(640, 190, "#ffc94a", "#e07b12", "#8a4300")
    out["UI/Calendar/Ring"] = svg(270, 270, "".join([
        '<circle cx="135" cy="135" r="112" fill="none" stroke="url(#arc)" stroke-width="26"/>',
        '<circle cx="135" cy="135" r="118" fill="none" stroke="#ffffff" stroke-opacity="0.45" stroke-width="4"/>',
    ]), '<linearGradient id="arc" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#ffe066"/>'
        '<stop offset="1" stop-color="#ff8a1f"/></linearGradient>')
    out["UI/Calendar/RingBack"] = svg(270, 270, "".join([
        '<circle cx="135" cy="135" r="132" fill="#141b46"/>',
        '<circle cx="135" cy="135" r="112" fill="none" stroke="#2b3670" stroke-width="26"/>',
        '<circle cx="135" cy="135" r="96" fill="#1b2559"/>',
    ]))
    out["UI/Calendar/Check"] = svg(150, 150, "".join([
        '<circle cx="75" cy="80" r="62" fill="#0f5a28"/>',
        '<circle cx="75" cy="75" r="62" fill="#3cc25a"/>',
        '<path d="M44 78 L66 100 L108 54" fill="none" stroke="#ffffff" stroke-width="16" stroke-linecap="round" '
        'stroke-linejoin="round"/>',
    ]))
    out["UI/Calendar/Stamp"] = stamp()
    out["UI/Calendar/TrophySlot"] = svg(150, 160, "".join([
        '<rect x="4" y="8" width="142" height="148" rx="24" fill="#070c2a" opacity="0.7"/>',
        '<rect x="4" y="4" width="142" height="148" rx="24" fill="#1f2a6a"/>',
        '<rect x="5.5" y="5.5" width="139" height="145" rx="22.5" fill="none" stroke="#6f86ff" '
        'stroke-opacity="0.45" stroke-width="3"/>',
        '<ellipse cx="75" cy="120" rx="46" ry="8" fill="#0c1338" opacity="0.8"/>',
    ]))
    return out


# ---- writing ---------------------------------------------------------------------------------------------------

def outputs():
    texts = {}
    for name, make in PREFABS.items():
        texts[os.path.join(ASSETS, "prefabs", "UI", name + ".json")] = json.dumps(make(), indent=2) + "\n"
    for sprite, text in sprites().items():
        texts[os.path.join(ASSETS, "sprites", sprite + ".svg")] = text
    return texts


if __name__ == "__main__":
    sys.exit(asset_files.main(__doc__, outputs, ROOT))
