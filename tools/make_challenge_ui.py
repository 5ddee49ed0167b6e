#!/usr/bin/env python3
"""Writes the challenge screens' assets:

- the panels assets/prefabs/UI/{PuzzleChallenge,PuzzlePage,ChallengeRull,ChallengeTarget,CalendarTarget,
  Complete,Fail,ChallengeGame}.json: the challenge page with its three cards, the pop-up of an unlocked
  card, the rules panel (its close button is child 1), the target panels of a challenge and of a calendar
  day, the completion and failure panels, and the challenge game's own screen parts (the goal and its
  progress title, the restart, page and return buttons);
- the sprites they use: the goal icons "Material/Common" and "Material/Flower", the card pictures
  "Material/Cleard", "Material/Gather" and "Material/UnLock", and the cards, ribbons and icons under
  assets/sprites/UI/Challenge/.

    python3 tools/make_challenge_ui.py            rewrite the assets
    python3 tools/make_challenge_ui.py --check    exit 1 when a file on disk differs from what would be written
"""

import json
import os
import sys

import asset_files

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ASSETS = os.path.join(ROOT, "assets")

# The star totals that unlock cards 0, 1 and 2 (Builder's "condition" and each card's "needstar").
CONDITION = [3, 8, 15]

PRESSED = {"normal": "#ffffff", "pressed": "#b8b8c8", "disabled": "#9a9aa8"}
INK = "#0b1240"


# ---- scene nodes --------------------------------------------------------------------------------------

def node(name, position, size, components=None, children=None, active=True, scale=None):
    entry = {"name": name, "rect": {"size": list(size)}, "position": list(position) + [0] * (3 - len(position))}
    if not active:
        entry["active"] = False
    if scale is not None:
        entry["scale"] = scale
    if components:
        entry["components"] = components
    if children:
        entry["children"] = children
    return entry


def image(sprite, color="#ffffff", raycast=False, aspect=True):
    return {"type": "Image", "sprite": sprite, "color": color, "preserveAspect": aspect, "raycastTarget": raycast}


def label(value, size, color="#ffffff", alignment="MiddleCenter", bold=True, outline=INK, wrap=False,
          gradient=None, distance=(2, -2)):
    component = {"type": "Text", "text": value, "fontSize": size, "bold": bold, "color": color,
                 "alignment": alignment, "wrap": wrap, "raycastTarget": False}
    if gradient:
        component["gradient"] = {"top": gradient[0], "bottom": gradient[1]}
    if outline:
        component["outline"] = {"color": outline, "distance": list(distance)}
    return component


def title(value, y, width=460, size=42):
    return node("Title", [0, y], [width, 70],
                [label(value, size, gradient=("#ffffff", "#c8d6ff"), outline=INK)])


def button(name, position, size, sprite, caption, caption_size, outline, icon=None, caption_color="#ffffff"):
    children = []
    caption_x = 0
    if icon:
        children.append(node("Icon", [-size[0] / 2 + 56, 4], [46, 46], [image(icon)]))
        caption_x = 22
    children.append(node("Label", [caption_x, 4 if icon or outline else 0], [size[0] - 60, 56],
                         [label(caption, caption_size, caption_color, outline=outline)]))
    return node(name, position, size,
                [image(sprite, raycast=True, aspect=False), {"type": "Button", "transition": "ColorTint",
                                                            "colors": PRESSED}],
                children)


def primary(name, position, caption, icon=None, colour="Orange", size=(320, 92)):
    outline = {"Orange": "#7a2a04", "Green": "#0f5a28", "Blue": "#14307a"}[colour]
    return button(name, position, size, "UI/Screens/Button" + colour, caption, 38, outline, icon)


def quiet(name, position, caption, size=(280, 72)):
    return button(name, position, size, "UI/Screens/ButtonQuiet", caption, 28, None, caption_color="#c9d4ff")


def panel(name, size, children, position=(0, 0)):
    # Panels open by scaling from 0, so they start scaled down and hidden.
    return node(name, position, size, children=children, active=False, scale=0)


def particles(**values):
    component = {"type": "ParticleSystem", "looping": False, "playOnAwake": False}
    component.update(values)
    return component


# ---- the challenge page ---------------------------------------------------------------------------------

CARD_SIZE = (520, 208)


def challenge_card(index):
    """A card of the page: ChallengeInfo finds its parts by these names."""
    start = button("Start", [150, -46], [176, 68], "UI/Challenge/PlayButton", "Play", 32, "#0f5a28",
                   icon=None)
    return node("Card%d" % index, [0, 170 - 228 * index], CARD_SIZE,
                [{"type": "ChallengeInfo", "needstar": CONDITION[index]}],
                [
                    node("Back", [0, 0], CARD_SIZE, [image("UI/Challenge/CardSlot", aspect=False)]),
                    node("Picture", [-168, 0], [156, 156], [image("Material/Cleard")]),
                    node("Heading", [82, 66], [320, 40],
                         [label("Challenge %d" % (index + 1), 26, "#9fb2ff", "MiddleLeft", outline=None)]),
                    node("Type", [-52, 18], [48, 48], [image("Material/Common")],
                         [node("KindName", [160, 0], [270, 44],
                               [label("Clear the blocks", 28, "#ffffff", "MiddleLeft")])]),
                    node("Title", [0, -46], [150, 60],
                         [label("x0", 42, alignment="MiddleLeft", gradient=("#fff6c8", "#ffc23a"),
                                outline="#3b2000")]),
                    start,
                    node("Intro", [68, -18], [340, 120],
                         [label("", 25, "#dfe6ff", "MiddleLeft", bold=False, outline=None, wrap=True)],
                         active=False),
                    node("Cleard", [176, 66], [132, 48], [image("UI/Challenge/Cleared")],
                         [node("Label", [10, 1], [100, 36], [label("Cleared", 22, "#ffffff", outline="#0f5a28",
                                                                  distance=(1, -1))])],
                         active=False),
                ])


def countdown():
    """The time left until midnight, when the next challenges come: TimeTool writes it into Time."""
    return node("Countdown", [0, -440], [480, 44], children=[
        node("Clock", [-200, 0], [30, 30], [image("UI/Challenge/Clock")]),
        node("Label", [-85, 0], [260, 40],
             [label("New challenges in", 24, "#b9c6ff", "MiddleRight", bold=False, outline=None)]),
        node("Time", [125, 0], [140, 40],
             [label("24:00:00", 28, alignment="MiddleLeft", gradient=("#fff6c2", "#ffc93a"), outline=INK)]),
    ])


def puzzle_challenge():
    # The card reaches below the third challenge for the count-down.
    return panel("PuzzleChallenge", [580, 920], [
        node("Card", [0, -30], [580, 920], [image("UI/Challenge/PageCard", raycast=True, aspect=False)]),
        title("Daily Challenges", 380),
        node("Close", [238, 382], [64, 64],
             [image("UI/Screens/CloseButton", raycast=True), {"type": "Button", "transition": "ColorTint",
                                                              "colors": PRESSED}]),
        node("Hint", [0, 302], [520, 40],
             [label("Stars you collect unlock more challenges", 23, "#b9c6ff", bold=False,
                    outline=None, wrap=True)]),
        challenge_card(0),
        challenge_card(1),
        challenge_card(2),
        countdown(),
    ])


def puzzle_page():
    return panel("PuzzlePage", [520, 560], [
        node("Card", [0, 0], [520, 560], [image("UI/Challenge/PopCard", raycast=True, aspect=False)]),
        title("New challenge!", 228),
        node("Glow", [0, 82], [210, 210], [image("UI/Challenge/Glow")]),
        node("Trophy", [0, 84], [124, 124], [image("UI/Start/Trophy")]),
        node("Message", [0, -44], [440, 80],
             [label("You collected enough stars:\na new challenge is open.", 27, "#dfe6ff", bold=False,
                    outline=None, wrap=True)]),
        primary("Now", [0, -140], "Play now", icon="UI/Icons/Play"),
        quiet("Later", [0, -228], "Later"),
    ])


# ---- rules and goals --------------------------------------------------------------------------------------

def rule(name, y, icon, words, second_icon=None):
    icons = [node("Icon", [-196, 0], [62, 62], [image(icon)])]
    if second_icon:
        icons = [node("Icon", [-214, 8], [50, 50], [image(icon)]),
                 node("Icon2", [-182, -12], [50, 50], [image(second_icon)])]
    return node(name, [0, y], [480, 96], children=icons + [
        node("Words", [40, 0], [380, 96], [label(words, 26, "#ffffff", "MiddleLeft", bold=False, outline=None,
                                                 wrap=True)])])


def challenge_rull():
    # Child 1 is the close button: the panel fades it in once the player has had time to read.
    return panel("ChallengeRull", [540, 720], [
        node("Card", [0, 0], [540, 720], [image("UI/Challenge/RullCard", raycast=True, aspect=False)]),
        primary("Close", [0, -282], "Got it!", colour="Green"),
        title("How challenges work", 310, width=500, size=38),
        rule("Clear", 198, "Material/Common", "Remove every block from the board."),
        rule("Gather", 92, "Material/Flower", "Gather the flowers: clear the lines they sit on."),
        rule("Locks", -14, "UI/Game/Lock", "A lock breaks with each line it is in; a double lock takes two.",
             second_icon="UI/Game/DoubleLock"),
        rule("Pieces", -120, "UI/Challenge/Pieces", "Only the level's own pieces: the tray never refills."),
    ])


def goal_panel(name, heading, contents, icon, count):
    children = [
        node("Card", [0, 0], [500, 400], [image("UI/Screens/ReturnCard", raycast=True, aspect=False)]),
        title(heading, 150),
    ]
    children += contents
    children += [
        node("Glow", [-64, -54], [190, 190], [image("UI/Challenge/Glow")]),
        node("Icon", [-64, -52], [112, 112], [image(icon)]),
        node("Count", [112, -52], [200, 90],
             [label(count, 64, alignment="MiddleLeft", gradient=("#fff6c8", "#ffc23a"), outline="#3b2000",
                    distance=(3, -3))]),
    ]
    return panel(name, [500, 400], children)


def challenge_target():
    return goal_panel("ChallengeTarget", "Goal", [
        node("Common", [0, 76], [460, 50], [label("Clear all the blocks", 30, "#dfe6ff", outline=None)]),
        node("Flower", [0, 76], [460, 50], [label("Gather the flowers", 30, "#dfe6ff", outline=None)],
             active=False),
    ], "Material/Common", "x0")


def calendar_target():
    return goal_panel("CalendarTarget", "Daily Challenge", [
        node("Words", [0, 76], [460, 50], [label("Reach the target score", 30, "#dfe6ff", outline=None)]),
    ], "UI/Start/Trophy", "")


# ---- results ------------------------------------------------------------------------------------------------

def progress_row(y, icon_name, text_name):
    return node("Progress", [0, y], [320, 80], children=[
        node(icon_name, [-84, 0], [72, 72], [image("Material/Common")]),
        node(text_name, [64, 0], [200, 70],
             [label("0/0", 46, alignment="MiddleLeft", gradient=("#ffffff", "#cfe0ff"), outline=INK,
                    distance=(3, -3))]),
    ])


def complete():
    return panel("Complete", [520, 560], [
        node("Card", [0, 0], [520, 560], [image("UI/Challenge/PopCard", raycast=True, aspect=False)]),
        node("Ribbon", [0, 246], [520, 140], [image("UI/Challenge/Ribbon")],
             [node("Label", [0, 14], [380, 70],
                   [label("Well done!", 44, gradient=("#fffbe0", "#ffd84a"), outline="#6e2a00",
                          distance=(3, -3))])]),
        node("Glow", [0, 72], [250, 250], [image("UI/Challenge/Glow")]),
        node("Trophy", [0, 74], [150, 150], [image("UI/Start/Trophy")]),
        node("StarLeft", [-150, 110], [58, 58], [image("UI/Icons/Star")]),
        node("StarRight", [150, 110], [58, 58], [image("UI/Icons/Star")]),
        node("StarTop", [112, 176], [40, 40], [image("UI/Icons/Star")]),
        node("Message", [0, -72], [460, 50], [label("Challenge complete", 34, "#ffffff")]),
        progress_row(-160, "complete_target", "complete_text"),
    ])


def fail():
    return panel("Fail", [520, 640], [
        node("Card", [0, 0], [520, 640], [image("UI/Challenge/PopCard", raycast=True, aspect=False)]),
        title("Out of moves", 264),
        node("NoMoves", [0, 140], [140, 140], [image("UI/Challenge/NoMoves")]),
        node("Message", [0, 34], [460, 50],
             [label("No more moves for this level.", 26, "#dfe6ff", bold=False, outline=None)]),
        progress_row(-44, "fail_target", "fail_text"),
        primary("Replay", [0, -150], "Try again", icon="UI/Icons/NewGame"),
        quiet("Exit", [0, -244], "Other challenges", size=(300, 72)),
    ])


# ---- the challenge game's screen ----------------------------------------------------------------------------

def round_button(name, x, icon):
    return node(name, [x, 522], [84, 84],
                [image("UI/Screens/RoundButton", raycast=True), {"type": "Button", "transition": "ColorTint",
                                                                 "colors": PRESSED}],
                [node("Icon", [0, 4], [44, 44], [image(icon)])])


def challenge_game():
    """The challenge game's parts: the goal bar (its plate is the goal picture that the level layout
    tints, its group the title parts shifted for two-digit counts), and the buttons above the board."""
    goal_icon = node("target", [-84, 0], [66, 66], [image("Material/Common")], [
        # The goal icon's first child's first child: the burst when a flower arrives.
        node("effect", [0, 0], [10, 10], children=[
            node("burst", [0, 0], [10, 10],
                 [particles(duration=0.2, startLifetime=0.6, startSpeed=240, startSize=10,
                            startColor="#ffe3f0", burstCount=18, gravity=20)])])])
    return {
        "name": "ChallengeGame", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
        "children": [
            round_button("Leave", -258, "UI/Icons/Home"),
            round_button("Cards", 162, "UI/Challenge/Cards"),
            round_button("Restart", 258, "UI/Icons/NewGame"),
            node("Goal", [0, 462], [300, 92], children=[
                node("condition", [0, 0], [300, 92], [image("UI/Challenge/GoalPlate", "#ffae45", aspect=False)]),
                node("Shine", [0, 0], [300, 92], [image("UI/Challenge/GoalShine", aspect=False)]),
                node("TitleGroup", [0, 0], [300, 92], children=[
                    goal_icon,
                    node("challengetitle", [58, 2], [190, 76],
                         [label("0/0", 50, alignment="MiddleLeft", gradient=("#ffffff", "#fff0d0"),
                                outline="#3b1a00", distance=(3, -3))]),
                ]),
            ]),
        ],
    }


PREFABS = {
    "PuzzleChallenge": puzzle_challenge,
    "PuzzlePage": puzzle_page,
    "ChallengeRull": challenge_rull,
    "ChallengeTarget": challenge_target,
    "CalendarTarget": calendar_target,
    "Complete": complete,
    "Fail": fail,
    "ChallengeGame": challenge_game,
}


# ---- sprites --------------------------------------------------------------------------------------------------

def tile(x, y, s, top, face, body, rx=None):
    """A block tile as the board draws it: a darker body, a lighter face and a highlight at its top-left."""
    rx = rx if rx is not None else s * 0.16
    return ('<rect x="{x}" y="{y2}" width="{s}" height="{s}" rx="{rx}" fill="{body}"/>'
            '<rect x="{x}" y="{y}" width="{s}" height="{s1}" rx="{rx}" fill="{face}"/>'
            '<rect x="{hx}" y="{hy}" width="{hw}" height="{hh}" rx="{hr}" fill="{top}" opacity="0.8"/>').format(
        x=x, y=y, y2=y + s * 0.08, s=s, s1=s * 0.92, rx=rx, body=body, face=face, top=top,
        hx=x + s * 0.14, hy=y + s * 0.1, hw=s * 0.5, hh=s * 0.16, hr=s * 0.08)


def svg(width, height, body, defs=""):
    head = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' % (
        width, height, width, height)
    if defs:
        head += "  <defs>\n  %s\n  </defs>\n" % defs
    return head + "  " + body + "\n</svg>\n"


ORANGE = ("#ffe1a8", "#ffae45", "#c96a12")
PINK = ("#ffe6f2", "#f06fa8", "#a8336a")
BLUE = ("#d6f3ff", "#4cc3ff", "#1f78b8")
GREEN = ("#e2ffd6", "#62d85a", "#2c8a2a")


def flower(cx, cy, r, stroke="#9c2a5e"):
    petals = [(0, -1), (0.95, -0.31), (0.59, 0.81), (-0.59, 0.81), (-0.95, -0.31)]
    out = []
    for dx, dy in petals:
        out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#ffd3e6" stroke="%s" stroke-width="%.1f"/>' % (
            cx + dx * r * 0.95, cy + dy * r * 0.95, r * 0.72, stroke, r * 0.16))
    for dx, dy in petals:
        out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#fff2f8"/>' % (
            cx + dx * r * 0.95, cy + dy * r * 0.95, r * 0.56))
    out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#ffc400" stroke="#a86a00" stroke-width="%.1f"/>' % (
        cx, cy, r * 0.62, r * 0.14))
    out.append('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#ffffff" fill-opacity="0.8"/>' % (
        cx - r * 0.2, cy - r * 0.2, r * 0.18))
    return "".join(out)


def mini_board(cells, size=160, locked=False):
    """A small board picture: 4 x 4 cells, codes "." empty, "o" orange, "p" pink with a flower, "l" a lock."""
    pad, gap = 14, 4
    cell = (size - 2 * pad - 3 * gap) / 4.0
    out = ['<rect x="4" y="8" width="%d" height="%d" rx="26" fill="#070c2a" opacity="0.7"/>' % (size - 8, size - 8),
           '<rect x="4" y="4" width="%d" height="%d" rx="26" fill="#141d4d"/>' % (size - 8, size - 8),
           '<rect x="5.5" y="5.5" width="%d" height="%d" rx="24.5" fill="none" stroke="#6f86ff" '
           'stroke-opacity="0.5" stroke-width="3"/>' % (size - 11, size - 11)]
    for r, row in enumerate(cells):
        for c, code in enumerate(row):
            x = pad + c * (cell + gap)
            y = pad + r * (cell + gap)
            if code == ".":
                out.append('<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" rx="6" fill="#0c1338"/>' % (
                    x, y, cell, cell))
                continue
            colours = PINK if code == "p" else ORANGE
            if locked:
                colours = ("#aab3d6", "#6b76a8", "#3c456e")
            out.append(tile(x, y, cell, *colours))
            if code == "p" and not locked:
                out.append(flower(x + cell / 2, y + cell / 2, cell * 0.28))
            if code == "l":
                out.append(padlock(x + cell / 2, y + cell / 2 + 1, cell * 0.55, "#ffe066", "#8e5a00"))
    return "".join(out)


def padlock(cx, cy, w, face, rim):
    h = w * 0.78
    return ('<path d="M{l} {t} v{sh} a{r} {r} 0 0 1 {d} 0 v{nsh}" fill="none" stroke="{rim}" stroke-width="{sw}" '
            'stroke-linecap="round"/>'
            '<rect x="{bx}" y="{by}" width="{w}" height="{h}" rx="{br}" fill="{face}" stroke="{rim}" '
            'stroke-width="{bw}"/>'
            '<circle cx="{cx}" cy="{ky}" r="{kr}" fill="{rim}"/>').format(
        l=cx - w * 0.28, t=cy - h * 0.1, sh=-w * 0.22, r=w * 0.28, d=w * 0.56, nsh=w * 0.22, rim=rim,
        sw=w * 0.14, bx=cx - w / 2, by=cy - h * 0.15, w=w, h=h, br=w * 0.14, face=face, bw=w * 0.07,
        cx=cx, ky=cy + h * 0.3, kr=w * 0.09)


def card_sprite(width, height, header=None, radius=36):
    body = ['<rect x="4" y="10" width="{w}" height="{h}" rx="{r}" fill="#0a1033" opacity="0.85"/>',
            '<rect x="4" y="4" width="{w}" height="{h2}" rx="{r}" fill="url(#body)"/>']
    if header:
        body.append('<path d="M4 {r4} a{r} {r} 0 0 1 {r} -{r} h{iw} a{r} {r} 0 0 1 {r} {r} v{hh} h-{w} z" '
                    'fill="url(#head)"/>')
        body.append('<rect x="36" y="{hy}" width="{lw}" height="2" fill="#0f1844" opacity="0.6"/>')
    body.append('<rect x="5.5" y="5.5" width="{sw}" height="{sh}" rx="{sr}" fill="none" stroke="#6f86ff" '
                'stroke-opacity="0.55" stroke-width="3"/>')
    text = "\n  ".join(body).format(w=width - 8, h=height - 12, h2=height - 10, r=radius, r4=4 + radius,
                                      iw=width - 8 - 2 * radius, hh=(header or 0) - radius, hy=(header or 0) + 4,
                                      lw=width - 72, sw=width - 11, sh=height - 13, sr=radius - 1.5)
    defs = ('<linearGradient id="body" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2b3a86"/>'
            '<stop offset="1" stop-color="#1b2559"/></linearGradient>\n  '
            '<linearGradient id="head" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#3a4fb0"/>'
            '<stop offset="1" stop-color="#2b3a86"/></linearGradient>')
    return svg(width, height, text, defs)


def sprites():
    out = {}
    # The goal icons: a cluster of blocks to clear, and the flower to gather.
    out["Material/Common"] = svg(64, 64, "".join([
        tile(6, 30, 26, *ORANGE), tile(32, 30, 26, *ORANGE), tile(19, 5, 26, *ORANGE),
        '<path d="M50 6 l2.5 6 l6 2.5 l-6 2.5 l-2.5 6 l-2.5 -6 l-6 -2.5 l6 -2.5 z" fill="#ffffff"/>',
    ]))
    out["Material/Flower"] = svg(64, 64, "".join([
        '<path d="M32 44 C30 52 26 57 20 60" fill="none" stroke="#2c8a2a" stroke-width="4" stroke-linecap="round"/>',
        '<path d="M27 54 C20 53 15 49 14 43 C21 43 26 47 27 54 Z" fill="#62d85a" stroke="#2c8a2a" stroke-width="2"/>',
        flower(32, 27, 21),
    ]))
    # The card pictures: a level to clear, a level with flowers, and a locked card.
    out["Material/Cleard"] = svg(160, 160, mini_board(["oo..", "olo.", ".ooo", "..oo"]))
    out["Material/Gather"] = svg(160, 160, mini_board([".p..", "opo.", "..po", "p.o."]))
    out["Material/UnLock"] = svg(160, 160, mini_board(["oo..", "o.o.", ".oo.", "..oo"], locked=True) +
                                 '<circle cx="80" cy="82" r="44" fill="#0a1033" opacity="0.55"/>' +
                                 padlock(80, 84, 52, "#dfe6ff", "#3c456e"))
    out["UI/Challenge/PageCard"] = card_sprite(580, 920, header=100)
    out["UI/Challenge/RullCard"] = card_sprite(540, 720, header=100)
    out["UI/Challenge/PopCard"] = card_sprite(520, 560)
    out["UI/Challenge/CardSlot"] = svg(520, 208, "".join([
        '<rect x="3" y="7" width="514" height="198" rx="28" fill="#0a1033" opacity="0.7"/>',
        '<rect x="3" y="3" width="514" height="198" rx="28" fill="url(#slot)"/>',
        '<rect x="4.5" y="4.5" width="511" height="195" rx="26.5" fill="none" stroke="#8fa2ff" '
        'stroke-opacity="0.45" stroke-width="3"/>',
        '<rect x="30" y="6" width="460" height="3" rx="1.5" fill="#ffffff" opacity="0.12"/>',
    ]), '<linearGradient id="slot" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#34449a"/>'
        '<stop offset="1" stop-color="#253275"/></linearGradient>')
    out["UI/Challenge/PlayButton"] = svg(176, 68, "".join([
        '<rect x="2" y="7" width="172" height="59" rx="29.5" fill="#0f6b30"/>',
        '<rect x="2" y="2" width="172" height="59" rx="29.5" fill="url(#face)"/>',
        '<rect x="18" y="5" width="140" height="21" rx="10.5" fill="#ffffff" opacity="0.22"/>',
    ]), '<linearGradient id="face" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#7cf29a"/>'
        '<stop offset="1" stop-color="#22b455"/></linearGradient>')
    out["UI/Challenge/Cleared"] = svg(132, 48, "".join([
        '<rect x="2" y="5" width="128" height="41" rx="20.5" fill="#0f5a28"/>',
        '<rect x="2" y="2" width="128" height="41" rx="20.5" fill="#2fc463"/>',
        '<circle cx="24" cy="22.5" r="13" fill="#ffffff"/>',
        '<path d="M17.5 23 l4.5 4.5 l8.5 -9" fill="none" stroke="#1f9a4a" stroke-width="4" stroke-linecap="round" '
        'stroke-linejoin="round"/>',
    ]))
    out["UI/Challenge/Ribbon"] = svg(520, 140, "".join([
        '<path d="M20 48 h70 v70 h-70 l24 -35 z" fill="#c7551a"/>',
        '<path d="M500 48 h-70 v70 h70 l-24 -35 z" fill="#c7551a"/>',
        '<path d="M70 100 l20 18 v-18 z M450 100 l-20 18 v-18 z" fill="#7a2a04"/>',
        '<rect x="70" y="24" width="380" height="76" rx="14" fill="url(#band)"/>',
        '<rect x="84" y="30" width="352" height="16" rx="8" fill="#ffffff" opacity="0.3"/>',
    ]), '<linearGradient id="band" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#ffb347"/>'
        '<stop offset="1" stop-color="#f0721e"/></linearGradient>')
    out["UI/Challenge/Glow"] = svg(200, 200, '<circle cx="100" cy="100" r="96" fill="url(#glow)"/>',
                                   '<radialGradient id="glow"><stop offset="0" stop-color="#fff2a8" '
                                   'stop-opacity="0.75"/><stop offset="0.55" stop-color="#ffd84a" stop-opacity="0.22"/>'
                                   '<stop offset="1" stop-color="#ffd84a" stop-opacity="0"/></radialGradient>')
    out["UI/Challenge/GoalPlate"] = svg(300, 92, "".join([
        '<rect x="3" y="8" width="294" height="82" rx="41" fill="#000000" opacity="0.35"/>',
        '<rect x="3" y="3" width="294" height="82" rx="41" fill="#ffffff"/>',
    ]))
    out["UI/Challenge/GoalShine"] = svg(300, 92, "".join([
        '<rect x="26" y="7" width="248" height="26" rx="13" fill="#ffffff" opacity="0.3"/>',
        '<rect x="4.5" y="4.5" width="291" height="79" rx="39.5" fill="none" stroke="#ffffff" stroke-opacity="0.45" '
        'stroke-width="3"/>',
    ]))
    out["UI/Challenge/Cards"] = svg(64, 64, "".join([
        '<rect x="10" y="9" width="44" height="12" rx="4" fill="none" stroke="#ffffff" stroke-width="5"/>',
        '<rect x="10" y="26" width="44" height="12" rx="4" fill="none" stroke="#ffffff" stroke-width="5"/>',
        '<rect x="10" y="43" width="44" height="12" rx="4" fill="none" stroke="#ffffff" stroke-width="5"/>',
    ]))
    out["UI/Challenge/Pieces"] = svg(64, 64, "".join([
        tile(4, 34, 14, *BLUE), tile(18, 34, 14, *BLUE), tile(18, 20, 14, *BLUE),
        tile(38, 20, 14, *GREEN), tile(38, 34, 14, *GREEN), tile(38, 48, 14, *GREEN),
        tile(4, 6, 14, *ORANGE), tile(18, 6, 14, *ORANGE), tile(32, 6, 14, *ORANGE),
    ]))
    out["UI/Challenge/NoMoves"] = svg(140, 140, "".join([
        tile(20, 54, 34, *BLUE), tile(54, 54, 34, *BLUE), tile(54, 20, 34, *BLUE), tile(88, 54, 34, *BLUE),
        '<circle cx="100" cy="100" r="30" fill="#7a1c16"/>',
        '<circle cx="100" cy="96" r="30" fill="#e0453a"/>',
        '<path d="M88 84 L112 108 M112 84 L88 108" stroke="#ffffff" stroke-width="8" stroke-linecap="round"/>',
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
