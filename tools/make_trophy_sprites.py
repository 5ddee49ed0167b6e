#!/usr/bin/env python3
"""Writes the monthly trophies of the daily calendar: one cup per month with that month's motif on its
medallion, in each tier's metal, each with a glow layer of its own, and an outline sketch for a month
without a tier.

    assets/sprites/UI/Calendar/{Gold,Silver,Copper}/1..12.svg               the cups
    assets/sprites/UI/Calendar/{Gold,Silver,Copper}_Light/1..12.svg         their glow layers
    assets/sprites/UI/Calendar/Sketch/1..12.svg                             the outline of a cup not won

    python3 tools/make_trophy_sprites.py            rewrite the sprites
    python3 tools/make_trophy_sprites.py --check    exit 1 when a file on disk differs from what would be written
"""

import math
import os
import sys

import asset_files

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SPRITES = os.path.join(ROOT, "assets", "sprites", "UI", "Calendar")

WIDTH, HEIGHT = 200, 220
MEDAL = (100, 84)  # the medallion's centre on the bowl
MEDAL_R = 31

# Per tier: highlight, face, shade, deep (rims and the engraved motif), and the glow's colour.
METALS = {
    "Gold": ("#fff6c4", "#ffd23f", "#d08e0c", "#7a4600", "#ffd84a"),
    "Silver": ("#ffffff", "#dbe3f0", "#9aa8c0", "#4a566e", "#dfe9ff"),
    "Copper": ("#ffe0c8", "#e79463", "#a8552b", "#5c2710", "#ffab72"),
}
SKETCH = "#8d9bd0"


def fmt(value):
    text = "%.2f" % value
    return text.rstrip("0").rstrip(".")


def svg(body, defs=""):
    head = '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' % (
        WIDTH, HEIGHT, WIDTH, HEIGHT)
    if defs:
        head += "  <defs>\n    %s\n  </defs>\n" % "\n    ".join(defs)
    return head + "".join("  %s\n" % part for part in body) + "</svg>\n"


def polar(cx, cy, r, degrees):
    a = math.radians(degrees)
    return cx + r * math.sin(a), cy - r * math.cos(a)


# ---- the month motifs: paths around (0, 0), about 22 units across, drawn by draw(kind) ------------------
# Each motif is a list of (kind, path) or (kind, path, transform) with kind "fill" (solid shapes) or "line"
# (strokes), so that the cups engrave them solid and the sketch traces them.

def snowflake():
    parts = []
    for k in range(3):
        a = 60 * k
        x1, y1 = polar(0, 0, 19, a)
        x2, y2 = polar(0, 0, 19, a + 180)
        parts.append(("line", "M%s %s L%s %s" % (fmt(x1), fmt(y1), fmt(x2), fmt(y2))))
    for k in range(6):
        a = 60 * k
        bx, by = polar(0, 0, 11, a)
        for side in (-40, 40):
            ex, ey = polar(bx, by, 7, a + side)
            parts.append(("line", "M%s %s L%s %s" % (fmt(bx), fmt(by), fmt(ex), fmt(ey))))
    return parts


def heart():
    return [("fill", "M0 18 C-6 12 -20 4 -20 -6 C-20 -14 -13 -19 -7 -18 C-3 -17 -1 -14 0 -11 "
                     "C1 -14 3 -17 7 -18 C13 -19 20 -14 20 -6 C20 4 6 12 0 18 Z")]


def clover():
    leaf = "M0 0 C-4 -6 -14 -8 -14 -15 C-14 -21 -6 -22 0 -16 C6 -22 14 -21 14 -15 C14 -8 4 -6 0 0 Z"
    parts = [("fill", leaf, "rotate(%d)" % a) for a in (0, 120, 240)]
    parts.append(("line", "M0 0 C2 8 5 13 10 18"))
    return parts


def raindrop():
    return [("fill", "M0 -20 C6 -10 15 -2 15 7 C15 15 8 20 0 20 C-8 20 -15 15 -15 7 C-15 -2 -6 -10 0 -20 Z"),
            ("line", "M-7 6 C-7 11 -4 14 0 14")]


def blossom():
    parts = []
    for k in range(5):
        x, y = polar(0, 0, 11, 72 * k)
        parts.append(("fill", "M%s %s m-8 0 a8 8 0 1 0 16 0 a8 8 0 1 0 -16 0 Z" % (fmt(x), fmt(y))))
    return parts


def sun():
    parts = [("fill", "M0 0 m-10 0 a10 10 0 1 0 20 0 a10 10 0 1 0 -20 0 Z")]
    for k in range(8):
        x1, y1 = polar(0, 0, 14, 45 * k)
        x2, y2 = polar(0, 0, 21, 45 * k)
        parts.append(("line", "M%s %s L%s %s" % (fmt(x1), fmt(y1), fmt(x2), fmt(y2))))
    return parts


def star():
    points = []
    for k in range(10):
        x, y = polar(0, 1, 21 if k % 2 == 0 else 9, 36 * k)
        points.append("%s %s" % (fmt(x), fmt(y)))
    return [("fill", "M" + " L".join(points) + " Z")]


def wave():
    return [("line", "M-20 -6 C-14 -14 -8 -14 -3 -6 C2 2 8 2 13 -6 C15 -9 18 -10 20 -9"),
            ("line", "M-20 6 C-14 -2 -8 -2 -3 6 C2 14 8 14 13 6 C15 3 18 2 20 3"),
            ("fill", "M-20 18 L20 18 L20 14 C14 8 8 8 3 14 C-2 20 -8 20 -13 14 C-16 10 -18 10 -20 12 Z")]


def leaf():
    return [("fill", "M0 -21 L5 -11 L14 -14 L11 -4 L20 -1 L12 5 L15 13 L5 11 L2 18 L-2 18 L-5 11 L-15 13 "
                     "L-12 5 L-20 -1 L-11 -4 L-14 -14 L-5 -11 Z"),
            ("line", "M0 -12 L0 21")]


def pumpkin():
    return [("fill", "M0 -10 C10 -14 20 -8 20 4 C20 14 12 19 0 19 C-12 19 -20 14 -20 4 C-20 -8 -10 -14 0 -10 Z"),
            ("line", "M-7 -10 C-11 -2 -11 10 -7 18 M7 -10 C11 -2 11 10 7 18"),
            ("line", "M0 -10 C0 -15 2 -18 6 -20")]


def acorn():
    return [("fill", "M-16 -6 C-16 -14 -8 -17 0 -17 C8 -17 16 -14 16 -6 Z"),
            ("fill", "M-12 -3 L12 -3 C12 9 6 17 0 20 C-6 17 -12 9 -12 -3 Z"),
            ("line", "M0 -17 C0 -20 2 -22 4 -22")]


def fir():
    return [("fill", "M0 -21 L9 -9 L5 -9 L13 2 L8 2 L17 13 L-17 13 L-8 2 L-13 2 L-5 -9 L-9 -9 Z"),
            ("fill", "M-3 13 L3 13 L3 20 L-3 20 Z")]


MOTIFS = {1: snowflake, 2: heart, 3: clover, 4: raindrop, 5: blossom, 6: sun, 7: star, 8: wave, 9: leaf,
          10: pumpkin, 11: acorn, 12: fir}


def motif(month, fill, stroke, width, at=MEDAL, scale=1.0):
    out = ['<g transform="translate(%s %s) scale(%s)">' % (fmt(at[0]), fmt(at[1]), fmt(scale))]
    for part in MOTIFS[month]():
        kind, d = part[0], part[1]
        turn = ' transform="%s"' % part[2] if len(part) > 2 else ""
        if kind == "fill" and fill:
            out.append('<path d="%s"%s fill="%s"/>' % (d, turn, fill))
        elif kind == "fill":
            out.append('<path d="%s"%s fill="none" stroke="%s" stroke-width="%s" stroke-linejoin="round"/>' % (
                d, turn, stroke, fmt(width)))
        else:
            out.append('<path d="%s"%s fill="none" stroke="%s" stroke-width="%s" stroke-linecap="round"/>' % (
                d, turn, stroke, fmt(width)))
    out.append("</g>")
    return "".join(out)


# ---- the cup ------------------------------------------------------------------------------------------------

BOWL = "M46 28 H154 V78 C154 120 130 146 100 146 C70 146 46 120 46 78 Z"
HANDLE_L = "M48 44 H30 C22 44 18 52 20 62 C23 80 34 94 52 102"
HANDLE_R = "M152 44 H170 C178 44 182 52 180 62 C177 80 166 94 148 102"
STEM = "M90 144 H110 L114 170 H86 Z"
FOOT = "M66 168 H134 C140 168 144 172 144 178 V182 H56 V178 C56 172 60 168 66 168 Z"
PLINTH = "M48 182 H152 C156 182 158 184 158 188 V204 C158 208 156 210 152 210 H48 C44 210 42 208 42 204 V188 " \
         "C42 184 44 182 48 182 Z"


def cup(tier, month):
    light, face, shade, deep, _ = METALS[tier]
    defs = [
        '<linearGradient id="metal" x1="0" y1="0" x2="1" y2="0">'
        '<stop offset="0" stop-color="%s"/><stop offset="0.35" stop-color="%s"/>'
        '<stop offset="1" stop-color="%s"/></linearGradient>' % (light, face, shade),
        '<linearGradient id="plinth" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#5a3a8c"/><stop offset="1" stop-color="#2c1c52"/></linearGradient>',
        '<radialGradient id="medal" cx="0.4" cy="0.35" r="0.75">'
        '<stop offset="0" stop-color="#ffffff"/><stop offset="0.6" stop-color="%s"/>'
        '<stop offset="1" stop-color="%s"/></radialGradient>' % (light, face),
    ]
    cx, cy = MEDAL
    body = [
        # A soft shadow under everything, so the cup stands on the page.
        '<ellipse cx="100" cy="212" rx="64" ry="6" fill="#000000" opacity="0.3"/>',
        '<path d="%s" fill="none" stroke="%s" stroke-width="12" stroke-linecap="round"/>' % (HANDLE_L, deep),
        '<path d="%s" fill="none" stroke="%s" stroke-width="12" stroke-linecap="round"/>' % (HANDLE_R, deep),
        '<path d="%s" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round"/>' % (HANDLE_L, face),
        '<path d="%s" fill="none" stroke="%s" stroke-width="7" stroke-linecap="round"/>' % (HANDLE_R, face),
        '<path d="%s" fill="url(#plinth)"/>' % PLINTH,
        '<path d="M50 186 H150" stroke="#8f73c9" stroke-width="2" stroke-linecap="round" opacity="0.8"/>',
        '<path d="%s" fill="url(#metal)" stroke="%s" stroke-width="2.5" stroke-linejoin="round"/>' % (FOOT, deep),
        '<path d="%s" fill="url(#metal)" stroke="%s" stroke-width="2.5" stroke-linejoin="round"/>' % (STEM, deep),
        '<path d="%s" fill="url(#metal)" stroke="%s" stroke-width="3" stroke-linejoin="round"/>' % (BOWL, deep),
        # The rim: a lighter lip across the bowl's top.
        '<rect x="42" y="22" width="116" height="14" rx="7" fill="%s" stroke="%s" stroke-width="2.5"/>' % (
            face, deep),
        '<rect x="50" y="25" width="64" height="4" rx="2" fill="#ffffff" opacity="0.7"/>',
        # A highlight down the bowl's left side.
        '<path d="M60 44 C58 80 64 108 80 128" fill="none" stroke="#ffffff" stroke-width="6" '
        'stroke-linecap="round" opacity="0.45"/>',
        '<circle cx="%d" cy="%d" r="%d" fill="%s"/>' % (cx, cy + 2, MEDAL_R + 4, deep),
        '<circle cx="%d" cy="%d" r="%d" fill="url(#medal)" stroke="%s" stroke-width="2"/>' % (
            cx, cy, MEDAL_R, shade),
        motif(month, deep, deep, 4),
        # Three small studs on the foot.
        '<circle cx="80" cy="176" r="2.5" fill="%s"/><circle cx="100" cy="176" r="2.5" fill="%s"/>'
        '<circle cx="120" cy="176" r="2.5" fill="%s"/>' % (light, light, light),
    ]
    return svg(body, defs)


def glow(tier):
    """The light layer drawn over a cup: a halo behind the bowl and soft rays; clear elsewhere."""
    colour = METALS[tier][4]
    defs = ['<radialGradient id="halo" cx="0.5" cy="0.5" r="0.5">'
            '<stop offset="0" stop-color="%s" stop-opacity="0.85"/>'
            '<stop offset="0.45" stop-color="%s" stop-opacity="0.35"/>'
            '<stop offset="1" stop-color="%s" stop-opacity="0"/></radialGradient>' % (colour, colour, colour)]
    body = ['<circle cx="100" cy="86" r="98" fill="url(#halo)"/>']
    for k in range(12):
        x1, y1 = polar(100, 86, 62, 30 * k + 15)
        x2, y2 = polar(100, 86, 96, 30 * k + 15)
        body.append('<path d="M%s %s L%s %s" stroke="%s" stroke-width="%d" stroke-linecap="round" '
                    'opacity="0.5"/>' % (fmt(x1), fmt(y1), fmt(x2), fmt(y2), colour, 6 if k % 2 else 3))
    # Sparkles at three corners of the cup.
    for x, y, r in ((40, 26, 7), (166, 40, 5), (158, 132, 6)):
        body.append('<path d="M%s %s L%s %s L%s %s L%s %s Z" fill="#ffffff" opacity="0.9"/>' % (
            fmt(x), fmt(y - r * 1.8), fmt(x + r * 0.45), fmt(y), fmt(x), fmt(y + r * 1.8), fmt(x - r * 0.45), fmt(y)))
        body.append('<path d="M%s %s L%s %s L%s %s L%s %s Z" fill="#ffffff" opacity="0.9"/>' % (
            fmt(x - r * 1.8), fmt(y), fmt(x), fmt(y - r * 0.45), fmt(x + r * 1.8), fmt(y), fmt(x), fmt(y + r * 0.45)))
    return svg(body, defs)


def sketch(month):
    """The cup not yet won: a faint tinted body and a traced outline, with the month's motif traced too."""
    line = 'fill="none" stroke="%s" stroke-width="3" stroke-linejoin="round" stroke-linecap="round"' % SKETCH
    ghost = 'fill="#9fb0ff" fill-opacity="0.08"'
    body = [
        '<path d="%s" %s/>' % (HANDLE_L, line),
        '<path d="%s" %s/>' % (HANDLE_R, line),
        '<path d="%s" %s/><path d="%s" %s stroke-dasharray="7 5"/>' % (PLINTH, ghost, PLINTH, line),
        '<path d="%s" %s/><path d="%s" %s/>' % (FOOT, ghost, FOOT, line),
        '<path d="%s" %s/><path d="%s" %s/>' % (STEM, ghost, STEM, line),
        '<path d="%s" %s/><path d="%s" %s/>' % (BOWL, ghost, BOWL, line),
        '<rect x="42" y="22" width="116" height="14" rx="7" %s/>' % line,
        '<circle cx="%d" cy="%d" r="%d" %s stroke-dasharray="5 4"/>' % (MEDAL[0], MEDAL[1], MEDAL_R, line),
        motif(month, None, SKETCH, 2.5),
    ]
    return svg(body)


def outputs():
    texts = {}
    for month in range(1, 13):
        for tier in METALS:
            texts[os.path.join(SPRITES, tier, "%d.svg" % month)] = cup(tier, month)
            texts[os.path.join(SPRITES, tier + "_Light", "%d.svg" % month)] = glow(tier)
        texts[os.path.join(SPRITES, "Sketch", "%d.svg" % month)] = sketch(month)
    return texts


if __name__ == "__main__":
    sys.exit(asset_files.main(__doc__, outputs, ROOT))
