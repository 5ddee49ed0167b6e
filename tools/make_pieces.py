#!/usr/bin/env python3
"""Writes the piece templates assets/prefabs/1.json .. 34.json, the board cell template Grid.json and the
lock overlays Lock.json and DoubleLock.json.

Every BlockProp value of a piece follows from its shape, so the shapes below are the only hand-written
data: the centre cell, the repeat numbers and rotation counts, the lift per turn and the tray shadow per
turn are all computed here. Run it after changing a shape; the output is deterministic.

    python3 tools/make_pieces.py            rewrite the templates
    python3 tools/make_pieces.py --check    exit 1 when a template on disk differs from what would be written
"""

import argparse
import os
import sys
from fractions import Fraction

# Drawn top row first, rows separated by '/'; '#' is a cell.
SHAPES = {
    1: "#",
    2: "##",
    3: "#/#",
    4: "###",
    5: "#/#/#",
    6: "##/#.",
    7: "##/.#",
    8: ".#/##",
    9: "#./##",
    10: "###/###",
    11: "##/##/##",
    12: "##/##",
    13: "####",
    14: "#/#/#/#",
    15: ".#./###",
    16: "#./##/#.",
    17: "###/.#.",
    18: ".#/##/.#",
    19: "###/#../#..",
    20: "###/..#/..#",
    21: "..#/..#/###",
    22: "#../#../###",
    23: "#####",
    24: "#/#/#/#/#",
    25: "###/###/###",
    26: ".##/##.",
    27: "##./.##",
    28: "#./##/.#",
    29: ".#/##/#.",
    30: ".#./###/.#.",
    31: "#.#/###",
    32: "###/.#./.#.",
    33: "#./.#",
    34: "#../.#./..#",
}

LAYER_AT_REST = 10
LAYER_HELD = 11           # the dragging shadow is only seen with the held piece, which is on this layer
TOP_SCALE = 0.84
TOP_RAISE = 0.03          # the face sits high on the body, whose darker lower edge shows below it
TOP_Z = -0.1              # nearer the camera than the body
LIFT_FLOOR = Fraction(3, 10)
SHADOW_OFFSET = [0.1, -0.1, 0.2]  # a little down-right of the piece and behind it


class ShapeError(Exception):
    pass


def parse_shape(text):
    rows = text.split("/")
    width = len(rows[0])
    if any(len(row) != width for row in rows) or any(ch not in "#." for row in rows for ch in row):
        raise ShapeError("rows of unequal width or unknown characters: " + text)
    cells = [(r, c) for r, row in enumerate(rows) for c, ch in enumerate(row) if ch == "#"]
    if not cells:
        raise ShapeError("shape without a cell: " + text)
    return rows, cells


def cell_positions(rows, cells):
    """Positions relative to the centre of the bounding box, one unit per cell, y up (exact fractions)."""
    height, width = len(rows), len(rows[0])
    cx = Fraction(width - 1, 2)
    cy = Fraction(height - 1, 2)
    return [(Fraction(c) - cx, cy - Fraction(r)) for r, c in cells]


def turn_clockwise(positions, quarter_turns):
    turned = list(positions)
    for _ in range(quarter_turns % 4):
        turned = [(y, -x) for x, y in turned]
    return turned


def centre_cell(rows, cells):
    """The cell that stays a cell under every turn about the root: the middle of an odd by odd box."""
    height, width = len(rows), len(rows[0])
    if height % 2 == 0 or width % 2 == 0:
        return -1
    middle = ((height - 1) // 2, (width - 1) // 2)
    return cells.index(middle) if middle in cells else -1


def repeat_and_looks(positions):
    looks = [frozenset(turn_clockwise(positions, k)) for k in range(4)]
    if looks[1] == looks[0]:
        repeat = 4
    elif looks[2] == looks[0]:
        repeat = 2
    else:
        repeat = 0
    return repeat, len(set(looks))


def shadow(positions, quarter_turns):
    """(tiles, x of the first tile from the root, gap at tile 1) under the bottom row of the turned shape."""
    turned = turn_clockwise(positions, quarter_turns)
    bottom = min(y for _, y in turned)
    xs = sorted(x for x, y in turned if y == bottom)
    first, last = xs[0], xs[-1]
    tiles = int(last - first) + 1
    missing = [i for i in range(tiles) if first + i not in xs]
    if missing and missing != [1]:
        raise ShapeError("a bottom row with a gap other than at tile 1 cannot be shadowed")
    return tiles, first, bool(missing)


def block_prop(number):
    rows, cells = parse_shape(SHAPES[number])
    positions = cell_positions(rows, cells)
    repeat, looks = repeat_and_looks(positions)
    rotation = 0 if repeat == 4 else looks
    height, width = len(rows), len(rows[0])
    lift = [float(Fraction(height if k % 2 == 0 else width, 2) + LIFT_FLOOR) for k in range(4)]
    shade, shade_x, gaps = [], [], []
    for k in range(4):
        tiles, first, gap = shadow(positions, k)
        shade.append(tiles)
        shade_x.append(float(first))
        if gap:
            gaps.append(k)
    if len(gaps) > 1:
        raise ShapeError("piece %d has shadow gaps in more than one turn" % number)
    # A star away from the centre makes every turn look different, so turning is always worth a coin.
    return {
        "type": "BlockProp",
        "isstar": False,
        "starpos": -1,
        "centerpos": centre_cell(rows, cells),
        "center_star_rotation_num": rotation,
        "center_star_repeat_num": repeat,
        "other_star_rotation_num": 4,
        "other_star_repeat_num": 0,
        "none_star_rotation_num": rotation,
        "none_star_repeat_num": repeat,
        "rotateoffestY": lift,
        "rotateshade": shade,
        "rotateshadeoffsetX": shade_x,
        "isspeciashade": bool(gaps),
        "speciashadeindex": gaps[0] if gaps else -1,
    }


def renderer(material):
    return {"type": "MeshRenderer", "material": "Material/" + material}


def node(name, layer=LAYER_AT_REST, active=True, position=None, scale=None, components=None, children=None):
    out = {"name": name}
    if not active:
        out["active"] = False
    out["layer"] = layer
    if position is not None:
        out["position"] = position
    if scale is not None:
        out["scale"] = scale
    if components:
        out["components"] = components
    if children:
        out["children"] = children
    return out


def block_face(name, body_material, top_material, position=None):
    """A body renderer with its top face as child 0."""
    top = node("top", position=[0.0, TOP_RAISE, TOP_Z], scale=TOP_SCALE, components=[renderer(top_material)])
    return node(name, position=position, components=[renderer(body_material)], children=[top])


def piece_template(number):
    rows, cells = parse_shape(SHAPES[number])
    positions = [[float(x), float(y), 0.0] for x, y in cell_positions(rows, cells)]
    cell_nodes = [block_face(str(i), "UnderBlock", "UnderBlock 1", position=p) for i, p in enumerate(positions)]
    shadow_nodes = [node(str(i), layer=LAYER_HELD, position=p, components=[renderer("Shadow")])
                    for i, p in enumerate(positions)]
    return node(str(number), components=[block_prop(number)], children=[
        node("cells", children=cell_nodes),
        node("shadow", layer=LAYER_HELD, active=False, position=SHADOW_OFFSET, children=shadow_nodes),
    ])


def grid_template():
    # The block visual has exactly two children; a lock overlay, when a cell has one, is added as its
    # third child from the Lock or DoubleLock template and removed again by destroying that child.
    block = node("block", active=False, children=[
        block_face("body", "UnderBlock", "UnderBlock 1"),
        node("reserved", active=False),
    ])
    return node("Grid", components=[{"type": "Grid", "gridblockdata": 0, "isstar": False}], children=[
        node("projection", active=False, position=[0.0, 0.0, 0.05], scale=0.92,
             components=[renderer("Projection")]),
        block,
        node("back", position=[0.0, 0.0, 0.1], scale=0.94, components=[renderer("Cell")]),
    ])


def lock_template(name):
    # Laid over the block at the cell's position; the body sits in front of the block's top face.
    return node(name, children=[block_face("body", name, name + " 1", position=[0.0, 0.0, -0.15])])


def templates():
    out = {"%d.json" % n: piece_template(n) for n in sorted(SHAPES)}
    out["Grid.json"] = grid_template()
    out["Lock.json"] = lock_template("Lock")
    out["DoubleLock.json"] = lock_template("DoubleLock")
    return out


def scalar(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        value = round(value, 6) + 0.0  # + 0.0 turns -0.0 into 0.0
        return repr(value)
    if isinstance(value, str):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
    raise TypeError("cannot write %r" % (value,))


def write_json(value, indent=0):
    """Two-space indent, keys in insertion order, lists of plain values on one line."""
    pad = "  " * indent
    inner = "  " * (indent + 1)
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = ['%s%s: %s' % (inner, scalar(k), write_json(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if all(not isinstance(v, (dict, list)) for v in value):
            return "[" + ", ".join(scalar(v) for v in value) + "]"
        return "[\n" + ",\n".join(inner + write_json(v, indent + 1) for v in value) + "\n" + pad + "]"
    return scalar(value)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Write the piece, cell and lock templates.")
    parser.add_argument("--out", default=os.path.join(here, "..", "assets", "prefabs"),
                        help="template folder (default: assets/prefabs of this repository)")
    parser.add_argument("--check", action="store_true", help="only compare with the files on disk")
    args = parser.parse_args()

    try:
        wanted = {name: write_json(tree) + "\n" for name, tree in templates().items()}
    except ShapeError as error:
        print("make_pieces: " + str(error), file=sys.stderr)
        return 2

    os.makedirs(args.out, exist_ok=True)
    stale = []
    for name, text in wanted.items():
        path = os.path.join(args.out, name)
        try:
            with open(path, encoding="utf-8") as existing:
                current = existing.read()
        except OSError:
            current = None
        if current == text:
            continue
        stale.append(name)
        if not args.check:
            temporary = path + ".tmp"
            with open(temporary, "w", encoding="utf-8", newline="\n") as out:
                out.write(text)
            os.replace(temporary, path)
    if args.check:
        if stale:
            print("make_pieces: out of date: " + ", ".join(stale), file=sys.stderr)
            return 1
        return 0
    print("make_pieces: %d templates, %d rewritten" % (len(wanted), len(stale)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
