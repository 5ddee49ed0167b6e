#!/usr/bin/env python3
"""Checks that every #include in src/ and app/ points down the layer order, never up.

    app -> scene -> the game (board, screens, modes, sounds) -> services -> framework -> platform

A file may include its own layer and any layer below it. The one call upward is the scene root, which
starts the service layer. `--self-test` plants an upward include in a scratch tree and expects the
check to find it, so the check itself cannot silently pass everything.
"""
import os
import re
import sys
import tempfile

ORDER = ["platform", "framework", "services", "game", "scene", "app"]
GAME_FOLDERS = {"board", "screens", "modes", "sounds"}
# (including file, included header): the scene root starts the services and the online-time reporter.
ALLOWED = {("src/framework/scene/scene_base.cpp", "services/manager/sdk_manager.h"),
           ("src/framework/scene/scene_base.cpp", "services/online/online_time_http.h")}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(relative):
    """The layer of a path relative to the source root ("src/board/x.h", "app/desktop/main.cpp")."""
    parts = relative.split("/")
    if parts[0] == "app":
        return "app"
    if parts[0] != "src" or len(parts) < 3:
        return None
    top = parts[1]
    if top in GAME_FOLDERS:
        return "game"
    return top if top in ORDER else None


def included_layer(header):
    # Game headers are included from the source root ("board/builder.h"); the hosts' as "app/...".
    return "app" if header.startswith("app/") else layer_of("src/" + header)


def check(root):
    problems = []
    for top in ("src", "app"):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                own = layer_of(relative)
                if own is None:
                    continue
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        header = match.group(1)
                        target = included_layer(header)
                        if target is None or (relative, header) in ALLOWED:
                            continue
                        if ORDER.index(target) > ORDER.index(own):
                            problems.append(f"{relative}:{number}: the {own} layer includes {header} "
                                            f"from the {target} layer above it")
    return problems


def self_test():
    with tempfile.TemporaryDirectory() as scratch:
        os.makedirs(os.path.join(scratch, "src", "platform"))
        os.makedirs(os.path.join(scratch, "src", "board"))
        with open(os.path.join(scratch, "src", "board", "grid.h"), "w") as f:
            f.write('#include "platform/object.h"\n')
        with open(os.path.join(scratch, "src", "platform", "world.cpp"), "w") as f:
            f.write('#include "platform/world.h"\n#include "board/grid.h"\n')
        found = check(scratch)
    expected = ["src/platform/world.cpp:2: the platform layer includes board/grid.h from the game layer above it"]
    if found != expected:
        print("check_layers self-test: expected", expected, "but found", found)
        return 1
    print("check_layers self-test: an upward include is found")
    return 0


def main():
    if "--self-test" in sys.argv[1:]:
        return self_test()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} include(s) against the layer order")
        return 1
    print("check_layers: every include points down the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
