#!/usr/bin/env python3
"""Writes the board's interface assets and its entries in the main scene:

- the word popups assets/prefabs/Great/{boom,cool,good,excllt,amj}.json, the streak popups
  assets/prefabs/Streak/Streak2..9.json and the points popups assets/prefabs/Score/{20,50,100,200,400}.json
  (canvas objects with a kinematic 2D body, so they can fall when let go);
- the lock-break effect assets/effects/block_block.json;
- the sprites they use (crown, coin, clear-board burst, level-up ribbon) under assets/sprites/UI/Game/;
- the tool panel's sprites (the rotate switch on and off, its plate, the coin groove, the rotate icon
  over the tray) and sprites/aliases.json, which lets "UI/Game/UnuseState" name the off-sprite too;
- in assets/scene/main.json: the Builder's scene values named here (others are kept), the counters at the top, the popup holder, the
  level-up display, the clear-board panel, the fireworks, the game's three mode panels, the holders
  of the lock-break effects, the tool panel `prop` (rotate switch, hint, coin counter, with the
  UIManager component) and the rotate icons under rotaterbuilder. Objects are replaced or added by
  name; everything else in the scene is kept.

    python3 tools/make_board_ui.py            rewrite the assets and the scene entries
    python3 tools/make_board_ui.py --check    exit 1 when a file on disk differs from what would be written
"""

import json
import math
import os
import sys

import asset_files

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
ASSETS = os.path.join(ROOT, "assets")

LAYER_AT_REST = 10
POPUP_START_SCALE = 0.3   # the popups pop up to 0.8 with an elastic ease

# word -> (shown text, font size, gradient top, gradient bottom, outline)
WORDS = {
    "boom": ("BOOM!", 80, "#fff4b8", "#ffa51f", "#6e2a00"),
    "cool": ("COOL!", 82, "#e4fcff", "#2fc3ff", "#07306b"),
    "good": ("GOOD!", 84, "#eaffd6", "#52dc3c", "#0f4d16"),
    "excllt": ("EXCELLENT!", 70, "#ffe6fb", "#ff55cf", "#5c0a50"),
    "amj": ("AMAZING!", 80, "#fff7c2", "#ff6a00", "#520f00"),
}

# streak -> gradient bottom colour, hotter as the streak grows
STREAK_COLOURS = {
    2: "#9b7bff", 3: "#b76bff", 4: "#d95cff", 5: "#ff4fd8",
    6: "#ff4f9a", 7: "#ff5a5a", 8: "#ff7a1a", 9: "#ffb000",
}

BONUSES = [20, 50, 100, 200, 400]


def text(value, size, top, bottom, outline, alignment="MiddleCenter", distance=(3, -3)):
    return {
        "type": "Text", "text": value, "fontSize": size, "bold": True, "color": "#ffffff",
        # Labels never take touches: a falling popup must not swallow a press on the tray under it.
        "alignment": alignment, "wrap": False, "raycastTarget": False,
        "gradient": {"top": top, "bottom": bottom},
        "outline": {"color": outline, "distance": list(distance)},
    }


def kinematic_body():
    return {"type": "Rigidbody2D", "isKinematic": True, "gravityScale": 1.6}


def word_popup(word):
    shown, size, top, bottom, outline = WORDS[word]
    return {
        "name": word, "rect": {"size": [560, 120]}, "scale": POPUP_START_SCALE,
        "components": [text(shown, size, top, bottom, outline, distance=(4, -4)), kinematic_body()],
    }


def streak_popup(streak):
    return {
        "name": "Streak%d" % streak, "rect": {"size": [560, 200]}, "scale": POPUP_START_SCALE,
        "components": [kinematic_body()],
        "children": [
            {"name": "label", "rect": {"size": [560, 110]}, "position": [0, 40, 0],
             "components": [text("COMBO", 76, "#ffffff", STREAK_COLOURS[streak], "#2a0750", distance=(4, -4))]},
            {"name": "count", "rect": {"size": [560, 90]}, "position": [0, -50, 0],
             "components": [text("\u00d7%d" % streak, 72, "#fff6c8", "#ffc400", "#4a1c00", distance=(4, -4))]},
        ],
    }


def points_popup(bonus):
    return {
        "name": str(bonus), "rect": {"size": [280, 80]}, "scale": POPUP_START_SCALE,
        "components": [kinematic_body()],
        "children": [
            {"name": "points", "rect": {"size": [280, 80]},
             "components": [text("+%d" % bonus, 58, "#ffffff", "#ffe071", "#3b2000")]},
        ],
    }


def particles(**values):
    component = {"type": "ParticleSystem", "looping": False, "playOnAwake": False}
    component.update(values)
    return component


def lock_break_effect():
    # World units: a short burst of splinters over the cell, in front of the blocks.
    return {
        "name": "block_block", "layer": LAYER_AT_REST,
        "children": [
            {"name": "burst", "layer": LAYER_AT_REST, "position": [0, 0, -0.6],
             "components": [particles(duration=0.2, startLifetime=0.55, startSpeed=4.5, startSize=0.17,
                                      startColor="#ffd27a", burstCount=16, gravity=0.9)]},
            {"name": "chips", "layer": LAYER_AT_REST, "position": [0, 0, -0.55],
             "components": [particles(duration=0.2, startLifetime=0.45, startSpeed=3.0, startSize=0.22,
                                      startColor="#8e4526", burstCount=8, gravity=1.4, playOnAwake=True)]},
        ],
    }


SPRITES = {
    "UI/Game/Crown": """<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <defs>
    <linearGradient id="gold" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#fff1a6"/>
      <stop offset="1" stop-color="#f2a200"/>
    </linearGradient>
  </defs>
  <path d="M8 48 L4 18 L20 30 L32 10 L44 30 L60 18 L56 48 Z" fill="url(#gold)" stroke="#7a4300" stroke-width="3" stroke-linejoin="round"/>
  <rect x="8" y="50" width="48" height="8" rx="3" fill="url(#gold)" stroke="#7a4300" stroke-width="3"/>
  <circle cx="32" cy="34" r="5" fill="#ff4f7a" stroke="#7a4300" stroke-width="2"/>
</svg>
""",
    "UI/Game/Coin": """<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">
  <defs>
    <linearGradient id="rim" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#fff3a0"/>
      <stop offset="1" stop-color="#e08a00"/>
    </linearGradient>
    <linearGradient id="face" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ffd84a"/>
      <stop offset="1" stop-color="#ffb000"/>
    </linearGradient>
  </defs>
  <circle cx="32" cy="32" r="28" fill="url(#rim)" stroke="#7a4300" stroke-width="3"/>
  <circle cx="32" cy="32" r="19" fill="url(#face)" stroke="#b36b00" stroke-width="2"/>
  <path d="M32 19 L36 28 L46 29 L38 35 L41 45 L32 39 L23 45 L26 35 L18 29 L28 28 Z" fill="#fff7d6"/>
</svg>
""",
    "UI/Game/ClearBurst": """<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">
      <stop offset="0" stop-color="#fffbe0" stop-opacity="1"/>
      <stop offset="0.55" stop-color="#ffcf3a" stop-opacity="0.85"/>
      <stop offset="1" stop-color="#ff7a00" stop-opacity="0"/>
    </radialGradient>
    <linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#6a4dff"/>
      <stop offset="1" stop-color="#2b1a8f"/>
    </linearGradient>
  </defs>
  <circle cx="128" cy="128" r="126" fill="url(#glow)"/>
  <path d="M128 10 L146 92 L228 60 L166 118 L246 150 L160 152 L196 232 L128 174 L60 232 L96 152 L10 150 L90 118 L28 60 L110 92 Z" fill="#ffe36b" stroke="#c46a00" stroke-width="4" stroke-linejoin="round"/>
  <circle cx="128" cy="130" r="62" fill="url(#plate)" stroke="#fff2b0" stroke-width="6"/>
</svg>
""",
    "UI/Game/LevelRibbon": """<svg xmlns="http://www.w3.org/2000/svg" width="512" height="150" viewBox="0 0 512 150">
  <defs>
    <linearGradient id="band" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#ff6fb5"/>
      <stop offset="1" stop-color="#c2186b"/>
    </linearGradient>
  </defs>
  <path d="M0 40 L60 40 L60 120 L0 120 L24 80 Z" fill="#8e0f4c"/>
  <path d="M512 40 L452 40 L452 120 L512 120 L488 80 Z" fill="#8e0f4c"/>
  <rect x="40" y="22" width="432" height="92" rx="14" fill="url(#band)" stroke="#fff0f7" stroke-width="5"/>
</svg>
""",
}


# ---- the tool panel's sprites ----------------------------------------------------------------------------

def turn_arrow(size, centre, radius, width, stroke, fill, outline, disc=None):
    """A clockwise arrow round most of a circle, head at its end: the look of a quarter turn. With disc,
    a see-through round backing keeps it readable over bright blocks."""
    start, sweep = -20.0, 290.0   # degrees clockwise from the top
    def point(degrees, r):
        a = math.radians(degrees)
        return centre + r * math.sin(a), centre - r * math.cos(a)
    x0, y0 = point(start, radius)
    x1, y1 = point(start + sweep, radius)
    end = math.radians(start + sweep)
    tangent = (math.cos(end), math.sin(end))        # clockwise direction on screen (y down)
    normal = (math.sin(end), -math.cos(end))        # outwards
    head = width * 1.6
    base = (x1 - tangent[0] * width * 0.4, y1 - tangent[1] * width * 0.4)
    tip = (x1 + tangent[0] * head * 1.25, y1 + tangent[1] * head * 1.25)
    outer = (base[0] + normal[0] * head, base[1] + normal[1] * head)
    inner = (base[0] - normal[0] * head, base[1] - normal[1] * head)
    arc = "M %.2f %.2f A %.2f %.2f 0 1 1 %.2f %.2f" % (x0, y0, radius, radius, x1, y1)
    head_path = "M %.2f %.2f L %.2f %.2f L %.2f %.2f Z" % (tip + outer + inner)
    backing = ""
    if disc:
        backing = '  <circle cx="%d" cy="%d" r="%d" fill="%s" fill-opacity="0.55"/>\n' % (
            centre, centre, centre - 2, disc)
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
        '%s'
        '  <path d="%s" fill="none" stroke="%s" stroke-width="%.1f" stroke-linecap="round"/>\n'
        '  <path d="%s" fill="%s" stroke="%s" stroke-width="%.1f" stroke-linejoin="round"/>\n'
        '  <path d="%s" fill="none" stroke="%s" stroke-width="%.1f" stroke-linecap="round"/>\n'
        '  <path d="%s" fill="%s"/>\n'
        '</svg>\n'
    ) % (size, size, size, size, backing, arc, outline, width + 5, head_path, outline, outline, 5.0,
         arc, stroke, width, head_path, fill)


TOOL_SPRITES = {
    # The switch: gold arrows while on, slate ones while off, over one plate.
    "UI/Game/UseState": turn_arrow(96, 48, 27, 9, "#ffcf3a", "#ffcf3a", "#6e3a00"),
    "UI/Game/UnUseState": turn_arrow(96, 48, 27, 9, "#8a96b8", "#8a96b8", "#1c2550"),
    # Over a piece that a tap can turn: a light, see-through arrow.
    "UI/Game/RotateIcon": turn_arrow(96, 48, 28, 9, "#ffffff", "#ffffff", "#0a1233", disc="#0a1233"),
    "UI/Game/RotatorPlate": """<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">
  <defs>
    <linearGradient id="plate" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#4b5fc0"/>
      <stop offset="1" stop-color="#26307a"/>
    </linearGradient>
  </defs>
  <circle cx="48" cy="50" r="44" fill="#0a1233"/>
  <circle cx="48" cy="46" r="43" fill="url(#plate)" stroke="#8fa2ff" stroke-width="3"/>
</svg>
""",
    "UI/Game/CoinGroove": """<svg xmlns="http://www.w3.org/2000/svg" width="120" height="56" viewBox="0 0 120 56">
  <rect x="2" y="4" width="116" height="50" rx="25" fill="#0a1233"/>
  <rect x="2" y="2" width="116" height="48" rx="24" fill="#1d2766" stroke="#4b5fc0" stroke-width="3"/>
</svg>
""",
}

# Other spellings of a sprite path that the game uses; the resources resolve them to the one file.
SPRITE_ALIASES = {"UI/Game/UnuseState": "UI/Game/UnUseState"}


# ---- the scene ---------------------------------------------------------------------------------------

def canvas_text(name, position, size, component, active=True):
    node = {"name": name, "rect": {"size": size}, "position": position, "components": [component]}
    if not active:
        node["active"] = False
    return node


def image(name, position, size, sprite, color="#ffffff", raycast=False):
    return {"name": name, "rect": {"size": size}, "position": position,
            "components": [{"type": "Image", "sprite": sprite, "color": color, "preserveAspect": True,
                            "raycastTarget": raycast}]}


MODE_PANELS = ("StartPanel", "GamePanel", "ChallengePanel")


def panel(name, active):
    return {"name": name, "active": active, "rect": {"size": [640, 1136]}}


def pop_animation(length=0.35, overshoot=1.12):
    return {"type": "Animation", "clip": "pop", "playAutomatically": True, "clips": [
        {"name": "pop", "length": length, "scale": [[0, 0.2], [length * 0.7, overshoot], [length, 1]]}]}


def endless_counters():
    """The score and the best score belong to the endless game's panel: a challenge shows its goal there."""
    return [
        canvas_text("Score", [0, 470, 0], [460, 100],
                    text("0", 84, "#ffffff", "#ffd66b", "#0a1233", distance=(4, -4))),
        image("BestIcon", [-282, 532, 0], [44, 44], "UI/Game/Crown"),
        canvas_text("BestScore", [-120, 530, 0], [280, 48],
                    text("0", 34, "#fff3b0", "#ffc23a", "#2a1800", alignment="MiddleLeft", distance=(2, -2))),
    ]


def canvas_children():
    game_panel = panel("GamePanel", True)
    game_panel["children"] = endless_counters()
    return [
        game_panel,
        panel("ChallengePanel", False),
        tool_panel(),
        {"name": "greatemploy", "rect": {"size": [640, 1136]}},
        {"name": "levelUp", "active": False, "rect": {"size": [640, 300]}, "position": [0, 130, 0],
         "children": [
             {"name": "content", "rect": {"size": [640, 300]}, "components": [pop_animation()],
              "children": [
                  {"name": "sparkle", "rect": {"size": [10, 10]},
                   "components": [particles(duration=0.3, startLifetime=0.9, startSpeed=420, startSize=12,
                                            startColor="#ffe066", burstCount=44, gravity=40)]},
                  image("ribbon", [0, 0, 0], [560, 164], "UI/Game/LevelRibbon"),
                  canvas_text("title", [0, 10, 0], [520, 90],
                              text("LEVEL UP!", 68, "#ffffff", "#ffe27a", "#5c0830", distance=(4, -4))),
                  canvas_text("note", [0, -95, 0], [560, 40],
                              text("Tougher pieces ahead", 28, "#ffffff", "#cfe0ff", "#0a1233", distance=(2, -2))),
              ]},
         ]},
        {"name": "clearTheScreen", "active": False, "rect": {"size": [640, 640]}, "position": [0, 120, 0],
         "children": [
             {"name": "burst", "rect": {"size": [560, 560]},
              "components": [{"type": "Image", "sprite": "UI/Game/ClearBurst", "color": "#ffffff",
                              "preserveAspect": True, "raycastTarget": False}],
              "children": [
                  canvas_text("title", [0, 150, 0], [600, 90],
                              text("BOARD CLEAR!", 62, "#ffffff", "#9ff2ff", "#0a1a5c", distance=(4, -4))),
                  canvas_text("bonus", [0, 4, 0], [300, 90],
                              text("+1000", 64, "#fffbe0", "#ffc400", "#4a1c00", distance=(4, -4))),
              ]},
             {"name": "confettiPink", "rect": {"size": [10, 10]},
              "components": [particles(duration=0.2, startLifetime=1.2, startSpeed=520, startSize=14,
                                       startColor="#ff5fd2", burstCount=36, gravity=45, playOnAwake=True)]},
             {"name": "confettiBlue", "rect": {"size": [10, 10]},
              "components": [particles(duration=0.2, startLifetime=1.2, startSpeed=460, startSize=12,
                                       startColor="#35c6ff", burstCount=36, gravity=45, playOnAwake=True)]},
         ]},
        {"name": "lihua", "rect": {"size": [640, 1136]},
         "children": [
             {"name": "fireworks", "rect": {"size": [10, 10]}, "position": [0, 160, 0],
              "components": [particles(duration=0.3, startLifetime=1.1, startSpeed=560, startSize=13,
                                       startColor="#ffd84a", burstCount=70, gravity=42)]},
         ]},
        # The start screen covers the game's counters and effects, so it is drawn after them.
        panel("StartPanel", False),
    ]


BUILDER_VALUES = {
    "type": "Builder",
    "zoom": 0.55,
    "gridall": "Game/gridall",
    "blockbuilder": "Game/block_shade/blockbuilder",
    "box": "Game/boxroot/box",
    "underblockcycle": "Game/underblockcycle",
    "rotaterbuilder": "Game/block_shade/rotaterbuilder",
    "shadebuilder": "Game/block_shade/shadebuilder",
    "block_shade": "Game/block_shade",
    "cameras": ["Main Camera", "Camera1", "Camera2", "Camera3", "Camera4", "Camera5", "Camera6"],
    "modetotal": ["Canvas/StartPanel", "Canvas/GamePanel", "Canvas/ChallengePanel"],
    "nearobj": [],
    # The loading cover and the start screen's challenge button (assets/prefabs/UI/StartLoading.json and
    # ChallengeButton.json, placed in the scene by template lines).
    "startLoading": "Canvas/StartLoading",
    "challengebtn": "Canvas/StartPanel/ChallengeButton",
    "startchallengebtn": "Canvas/StartPanel/ChallengeButton/Motion/startchallengebtn",
    "startchallengebtnUnlock": "Canvas/StartPanel/ChallengeButton/startchallengebtnUnlock",
    "unlockScore": "Canvas/StartPanel/ChallengeButton/startchallengebtnUnlock/unlockScore",
    "score": "Canvas/GamePanel/Score",
    "bestscore": "Canvas/GamePanel/BestScore",
    "coin": "Canvas/prop/coingroove/Coin",
    "prop": "Canvas/prop",
    "coingroove": "Canvas/prop/coingroove",
    # Moved down on tall screens, clear of the tray slots' touch areas, which reach lower there.
    # The star bar moves down with the tool panel on a tall screen.
    "adaptiveObjs": ["Canvas/prop", "Canvas/GamePanel/StarBar"],
    "greatemploy": "Canvas/greatemploy",
    "shake": "Game/gridall",
    "clearTheScreen": "Canvas/clearTheScreen",
    "lihua": "Canvas/lihua",
    "levelUp": "Canvas/levelUp",
    "boardlibrary": "Game/boardlibrary",
    "boardemploy": "Game/boardemploy",
}


UI_MANAGER_VALUES = {
    "type": "UIManager",
    "rotatorpattern": "Canvas/prop/rotatorplate/rotatorpattern",
    "rototeText_m": "Canvas/prop/rototeText",
    "blockbuilder": "Game/block_shade/blockbuilder",
    "switchbutton": "Canvas/prop/rotatorbtn",
}

TOOL_PANEL_Y = -428          # canvas units: the row under the tray
ICON_HEIGHT = 1.0            # world units over a slot: about the middle of any resting piece
SLOT_ICONS = [("Slot0", -4), ("Slot1", -1.5), ("Slot2", 1), ("box", 4.35)]
# Objects an older layout had on the canvas and this one no longer has.
RETIRED_CANVAS = {"CoinIcon", "Coin", "Score", "BestIcon", "BestScore"}


def tool_panel():
    """The tool panel. Builder.RotaterFade relies on its child order: 0 the switch's plate with its
    turning image, 1 the switch's clear touch area, 2 the hint (its canvas group is the hint's
    see-through layer, opaque while the switch is on), 3 the coin counter, 4 the reveal's sparkles."""
    hint = text("Tap a piece\nto turn it", 25, "#ffffff", "#c4d4ff", "#0a1233", alignment="MiddleLeft",
                distance=(2, -2))
    coin_count = text("0", 28, "#fff7cc", "#ffcf3a", "#2a1800", alignment="MiddleRight", distance=(2, -2))
    return {
        "name": "prop", "rect": {"size": [640, 110]}, "position": [0, TOOL_PANEL_Y, 0],
        "components": [UI_MANAGER_VALUES],
        "children": [
            {"name": "rotatorplate", "rect": {"size": [92, 92]}, "position": [-250, 0, 0],
             "components": [{"type": "Image", "sprite": "UI/Game/RotatorPlate", "color": "#ffffff",
                             "preserveAspect": True, "raycastTarget": False}],
             "children": [image("rotatorpattern", [0, 2, 0], [64, 64], "UI/Game/UnUseState")]},
            {"name": "rotatorbtn", "rect": {"size": [310, 96]}, "position": [-140, 0, 0],
             "components": [{"type": "Image", "sprite": None, "color": "#ffffff00", "raycastTarget": True},
                            {"type": "Button", "transition": "None"}]},
            {"name": "rototeText", "rect": {"size": [190, 80]}, "position": [-100, 0, 0],
             "components": [hint, {"type": "CanvasGroup", "alpha": 0, "interactable": False,
                                   "blocksRaycasts": False}]},
            {"name": "coingroove", "rect": {"size": [105, 56], "pivot": [1, 0.5]}, "position": [300, 0, 0],
             # The counter is a button: it opens the prop panel with its free-coin video.
             "components": [{"type": "Image", "sprite": "UI/Game/CoinGroove", "color": "#ffffff",
                             "raycastTarget": True},
                            {"type": "Button", "transition": "ColorTint",
                             "colors": {"normal": "#ffffff", "pressed": "#c8c8d8"}}],
             "children": [
                 {"name": "CoinIcon", "rect": {"size": [44, 44], "anchor": [1, 0.5]}, "position": [-30, 1, 0],
                  "components": [{"type": "Image", "sprite": "UI/Game/Coin", "color": "#ffffff",
                                  "preserveAspect": True, "raycastTarget": False}]},
                 {"name": "Coin", "rect": {"size": [110, 48], "anchor": [1, 0.5], "pivot": [1, 0.5]},
                  "position": [-50, 1, 0], "components": [coin_count]},
             ]},
            {"name": "sparkle", "rect": {"size": [640, 110]},
             "children": [
                 {"name": "switchsparkle", "rect": {"size": [10, 10]}, "position": [-250, 0, 0],
                  "components": [particles(duration=0.2, startLifetime=0.7, startSpeed=260, startSize=9,
                                           startColor="#ffe066", burstCount=22, gravity=18, playOnAwake=True)]},
                 {"name": "coinsparkle", "rect": {"size": [10, 10]}, "position": [240, 0, 0],
                  "components": [particles(duration=0.2, startLifetime=0.7, startSpeed=220, startSize=8,
                                           startColor="#fff3a0", burstCount=16, gravity=18, playOnAwake=True)]},
             ]},
        ],
    }


def rotate_icons():
    """One holder per tray slot and one for the hold box, each named like what it serves, each over the
    middle of the piece resting there; the icon (child 0) shows while the switch is on."""
    holders = []
    for name, x in SLOT_ICONS:
        holders.append({
            "name": name, "layer": LAYER_AT_REST, "position": [x, ICON_HEIGHT, -0.5],
            "children": [{"name": "icon", "active": False, "layer": LAYER_AT_REST,
                          "components": [{"type": "SpriteRenderer", "sprite": "UI/Game/RotateIcon",
                                          "color": "#ffffffe6", "size": [1.1, 1.1]}]}],
        })
    return {"name": "rotaterbuilder", "layer": LAYER_AT_REST, "children": holders}


def replace_or_add(children, node, before=None):
    for i, child in enumerate(children):
        if child.get("name") == node["name"]:
            children[i] = node
            return
    if before is not None:
        for i, child in enumerate(children):
            if child.get("name") == before:
                children.insert(i, node)
                return
    children.append(node)


def scene_text():
    path = os.path.join(ASSETS, "scene", "main.json")
    with open(path) as f:
        scene = json.load(f)
    objects = scene["objects"]
    game = next(o for o in objects if o["name"] == "Game")
    components = game.setdefault("components", [])
    for i, component in enumerate(components):
        if component.get("type") == "Builder":
            # The values named here are this script's; values other parts of the game add stay.
            component.update(BUILDER_VALUES)
            break
    else:
        components.insert(0, BUILDER_VALUES)
    game_children = game.setdefault("children", [])
    # The frame is the board's last child (after the ten row holders), so it follows the board when the
    # tall layout moves it and shakes with it.
    gridall = next(c for c in game_children if c["name"] == "gridall")
    frame = next((c for c in game_children if c["name"] == "BoardFrame"), None)
    if frame is not None:
        game_children.remove(frame)
        frame["position"] = [0, 0, 1]
        # Square corners: a rounded frame this size would bite into the corner cells' margin unevenly.
        for component in frame.get("components", []):
            if component.get("type") == "MeshRenderer":
                component["shape"] = "Quad"
        gridall.setdefault("children", []).append(frame)
    block_shade = next(c for c in game_children if c["name"] == "block_shade")
    replace_or_add(block_shade.setdefault("children", []), rotate_icons())
    replace_or_add(game_children, {"name": "boardlibrary", "active": False})
    replace_or_add(game_children, {"name": "boardemploy"})
    # Rounded frames are drawn by the shape named "Rounded".
    for child in game_children:
        for component in child.get("components", []):
            if component.get("shape") == "rounded":
                component["shape"] = "Rounded"
        for grandchild in child.get("children", []):
            for component in grandchild.get("components", []):
                if component.get("shape") == "rounded":
                    component["shape"] = "Rounded"
    canvas = next(o for o in objects if o["name"] == "Canvas")
    children = canvas.setdefault("children", [])
    ours = canvas_children()
    # The mode panels are the screens' holders: what the screens put inside them stays, after ours.
    for node in ours:
        if node["name"] in MODE_PANELS:
            old = next((child for child in children if child.get("name") == node["name"]), None)
            if old and old.get("children"):
                mine = {child["name"] for child in node.get("children", [])}
                node["children"] = node.get("children", []) + [
                    child for child in old["children"] if child.get("name") not in mine]
    # Ours replace their namesakes where they stand, so objects the screens add between or after them
    # keep their places (the drawing order); ours not in the scene yet go first.
    by_name = {node["name"]: node for node in ours}
    placed = []
    for child in children:
        name = child.get("name")
        if name in RETIRED_CANVAS:
            continue
        placed.append(by_name.pop(name) if name in by_name else child)
    canvas["children"] = [node for node in ours if node["name"] in by_name] + placed
    return path, json.dumps(scene, indent=2) + "\n"


def outputs():
    files = {}
    for word in WORDS:
        files[os.path.join(ASSETS, "prefabs", "Great", word + ".json")] = word_popup(word)
    for streak in STREAK_COLOURS:
        files[os.path.join(ASSETS, "prefabs", "Streak", "Streak%d.json" % streak)] = streak_popup(streak)
    for bonus in BONUSES:
        files[os.path.join(ASSETS, "prefabs", "Score", "%d.json" % bonus)] = points_popup(bonus)
    files[os.path.join(ASSETS, "effects", "block_block.json")] = lock_break_effect()
    texts = {path: json.dumps(data, indent=2) + "\n" for path, data in files.items()}
    for sprite, svg in list(SPRITES.items()) + list(TOOL_SPRITES.items()):
        texts[os.path.join(ASSETS, "sprites", sprite + ".svg")] = svg
    texts[os.path.join(ASSETS, "sprites", "aliases.json")] = json.dumps(SPRITE_ALIASES, indent=2) + "\n"
    path, scene = scene_text()
    texts[path] = scene
    return texts


if __name__ == "__main__":
    sys.exit(asset_files.main(__doc__, outputs, ROOT))
