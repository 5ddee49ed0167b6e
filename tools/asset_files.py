"""The command line the asset writers share: write the files a tool makes, or with --check say which
files on disk differ from what it would write.

    sys.exit(asset_files.main(__doc__, outputs, ROOT))

`outputs` is a function that returns {absolute path: text}. A file is written under a temporary name and
renamed, so a reader never sees half of one; a file whose text is already right is not touched.
"""

import argparse
import os
import sys


def main(doc, outputs, root):
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    args = parser.parse_args()
    differing = []
    for path, content in outputs().items():
        old = None
        if os.path.exists(path):
            with open(path) as f:
                old = f.read()
        if old == content:
            continue
        if args.check:
            differing.append(os.path.relpath(path, root))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".tmp", "w") as f:
            f.write(content)
        os.replace(path + ".tmp", path)
    if differing:
        print("out of date: " + ", ".join(differing), file=sys.stderr)
        return 1
    return 0
