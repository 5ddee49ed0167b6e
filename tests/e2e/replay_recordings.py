"""Recorded sessions replay to the state they reached when they were recorded.

tests/fixtures/recordings holds recordings of played sessions, each with the state dump its replay gave
when it was made (see the README there). Every case is replayed headless on a fresh data folder and its
dump compared with the stored one: every key the stored dump has must be there with the same value, so
the dump may gain fields but never lose or change one; the events list is compared whole. A case of
several runs (NAME.1.jsonl, NAME.2.jsonl, ...) replays them in order on one data folder, as a player
quitting and coming back; NAME.setup.txt, when there, is a script run first on that folder. Each case is
replayed twice, and the two dumps must agree in full: a replay that differs from itself is a fault in the
program, whatever the stored dump says.

Usage: replay_recordings.py BREVORA --assets-dir DIR [--recordings DIR] [--window] [--write-dumps] [CASE...]
--window replays in the desktop window instead (on the display the environment names), which must reach
the same dumps: a replay opens its window at the screen size it was recorded with.
--write-dumps replaces the stored dumps with what this build gives (after a change of behaviour that is
meant, never to make a failing comparison pass unexamined).
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_RECORDINGS = os.path.join(HERE, "..", "fixtures", "recordings")
# A run of several thousand frames takes a second or two, even under the sanitizers.
RUN_TIMEOUT = 300
# Compared whole: an event more or less is a difference, not an extension.
WHOLE_KEYS = {"events"}


def find_cases(folder):
    """{case name: [recording file names in the order they are replayed]}."""
    cases = {}
    for name in sorted(os.listdir(folder)):
        match = re.fullmatch(r"(.+?)(?:\.(\d+))?\.jsonl", name)
        if match:
            part = int(match.group(2)) if match.group(2) else 0
            cases.setdefault(match.group(1), []).append((part, name))
    return {case: [name for _, name in sorted(parts)] for case, parts in cases.items()}


def same_scalar(stored, got):
    # True and 1 are equal to Python, not to a reader of the dump.
    if isinstance(stored, bool) or isinstance(got, bool):
        return type(stored) is type(got) and stored == got
    if isinstance(stored, (int, float)) and isinstance(got, (int, float)):
        return stored == got
    return type(stored) is type(got) and stored == got


def first_difference(stored, got, path="$", whole=False):
    """The first place where got does not hold what stored holds, as 'PATH: why', or None.

    Objects may have keys stored lacks, unless compared whole; lists must match element for element."""
    if isinstance(stored, dict):
        if not isinstance(got, dict):
            return f"{path}: stored an object, the replay gave {json.dumps(got)}"
        for key, value in stored.items():
            if key not in got:
                return f"{path}.{key}: missing from the replay's dump"
            problem = first_difference(value, got[key], f"{path}.{key}", whole or key in WHOLE_KEYS)
            if problem:
                return problem
        if whole:
            for key in got:
                if key not in stored:
                    return f"{path}.{key}: not in the stored dump (replay has {json.dumps(got[key])})"
        return None
    if isinstance(stored, list):
        if not isinstance(got, list):
            return f"{path}: stored a list, the replay gave {json.dumps(got)}"
        for index, (a, b) in enumerate(zip(stored, got)):
            problem = first_difference(a, b, f"{path}[{index}]", whole)
            if problem:
                return problem
        if len(stored) != len(got):
            index = min(len(stored), len(got))
            extra = got[index] if len(got) > len(stored) else stored[index]
            which = "the replay has more" if len(got) > len(stored) else "the replay has fewer"
            return f"{path}: {len(stored)} stored, {len(got)} replayed; {which}, from [{index}] {json.dumps(extra)}"
        return None
    if not same_scalar(stored, got):
        return f"{path}: stored {json.dumps(stored)}, the replay gave {json.dumps(got)}"
    return None


def header_of(recording):
    with open(recording, encoding="utf-8") as f:
        return json.loads(f.readline())


def run(command, what):
    result = subprocess.run(command, capture_output=True, text=True, timeout=RUN_TIMEOUT)
    if result.returncode != 0:
        raise RuntimeError(f"{what} exited with status {result.returncode}:\n{result.stderr[-3000:]}")


def replay_case(brevora, assets, folder, case, recordings, work, host):
    """The dumps of the case's runs, in order, replayed on one fresh data folder under work."""
    data = tempfile.mkdtemp(prefix=case + "-", dir=work)
    setup = os.path.join(folder, case + ".setup.txt")
    if os.path.exists(setup):
        header = header_of(os.path.join(folder, recordings[0]))
        fixed = ["--seed", str(header["seed"])] if "seed" in header else []
        fixed += ["--date", header["date"]] if "date" in header else []
        run([brevora, "--headless", "--assets-dir", assets, "--data-dir", data, "--network", "off", *fixed,
             "--script", setup], f"{case}: the setup script")
    dumps = []
    for recording in recordings:
        out = os.path.join(work, recording + ".dump.json")
        run([brevora, *host, "--assets-dir", assets, "--data-dir", data, "--network", "off",
             "--replay", os.path.join(folder, recording), "--dump-state", out], f"{case}: the replay of {recording}")
        with open(out, encoding="utf-8") as f:
            dumps.append(json.load(f))
        os.remove(out)
    return dumps


def stored_dump_path(folder, recording):
    return os.path.join(folder, recording[: -len(".jsonl")] + ".dump.json")


def check_case(brevora, assets, folder, case, recordings, work, write, host):
    """A list of problems (empty when the case replays as stored)."""
    first = replay_case(brevora, assets, folder, case, recordings, work, host)
    # Whether a replay agrees with itself is the headless run's question; a window frame costs more.
    second = first if "--headless" not in host else replay_case(brevora, assets, folder, case, recordings, work, host)
    problems = []
    for recording, a, b in zip(recordings, first, second):
        problem = first_difference(a, b, whole=True)
        if problem:
            problems.append(f"{recording}: two replays differ at {problem}")
    if problems:
        return problems
    for recording, dump in zip(recordings, first):
        path = stored_dump_path(folder, recording)
        if write:
            with open(path, "w", encoding="utf-8") as f:
                json.dump(dump, f, indent=2)
                f.write("\n")
            continue
        if not os.path.exists(path):
            problems.append(f"{recording}: no stored dump {os.path.basename(path)}")
            continue
        with open(path, encoding="utf-8") as f:
            stored = json.load(f)
        problem = first_difference(stored, dump)
        if problem:
            problems.append(f"{recording}: {problem}")
            break  # the later runs start from a different state; their differences say nothing more
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("brevora")
    parser.add_argument("--assets-dir", required=True)
    parser.add_argument("--recordings", default=DEFAULT_RECORDINGS)
    parser.add_argument("--window", action="store_true")
    parser.add_argument("--write-dumps", action="store_true")
    parser.add_argument("cases", nargs="*")
    args = parser.parse_intermixed_args()

    folder = os.path.abspath(args.recordings)
    cases = find_cases(folder)
    if not cases:
        print(f"no recordings in {folder}", file=sys.stderr)
        return 1
    unknown = [c for c in args.cases if c not in cases]
    if unknown:
        print(f"no such case: {', '.join(unknown)} (there are {', '.join(cases)})", file=sys.stderr)
        return 2
    chosen = args.cases or list(cases)
    if args.window and args.write_dumps:
        print("the stored dumps are written from headless replays only", file=sys.stderr)
        return 2
    host = [] if args.window else ["--headless"]
    if args.window:
        # No sound card and no GPU on a test machine; the session bus's allocations are in lsan.supp.
        os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
        os.environ.setdefault("SDL_RENDER_DRIVER", "software")
        os.environ.setdefault("SDL_FRAMEBUFFER_ACCELERATION", "0")
        suppressions = "suppressions=" + os.path.join(HERE, "lsan.supp") + ":print_suppressions=0"
        os.environ["LSAN_OPTIONS"] = suppressions + (":" + os.environ["LSAN_OPTIONS"] if os.environ.get("LSAN_OPTIONS") else "")
    failed = 0
    work = tempfile.mkdtemp(prefix="replays-")
    try:
        for case in chosen:
            try:
                problems = check_case(args.brevora, args.assets_dir, folder, case, cases[case], work, args.write_dumps,
                                      host)
            except (RuntimeError, subprocess.TimeoutExpired, OSError, ValueError) as error:
                problems = [str(error)]
            if problems:
                failed += 1
                print(f"{'FAIL':5} {case}")
                for problem in problems:
                    print("    " + problem)
            else:
                print(f"{'wrote' if args.write_dumps else 'ok':5} {case} ({', '.join(cases[case])})")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
