"""The saved game survives a hard stop at any moment.

The headless program plays a long script (greedy placements, pieces parked in the hold box, new trays)
on a data folder with the SQLite store, once without interruption and many times stopped with SIGKILL at
a random frame (seeded). Each run writes the save trace: the line of frame F goes out after F's
preferences are committed and before frame F + 1 starts, so when the stopped run's last line is frame L,
the store on disk must hold exactly the snapshot the uninterrupted run had saved by frame L, or by frame
L + 1 when the stop fell between that frame's commit and its line: never a mix of two snapshots, never
one older or newer than that. Then the program is started again on the same folder; it must show that
board, tray and hold box, and save them unchanged. Some of those restarts are themselves stopped while
the tray slides in, and started once more.

The stop moment depends on the machine's load; what is checked holds for any moment. The trace is read
whole, up to the last line the stopped program wrote (every frame in order, which is checked too), so
the frame L the store is compared with is the one the program really reached.

The end of a game is stopped the same way: a game whose tray is stuck on a board where only single
cells fit is played through its free bomb, its video bombs' bar, the revive offer (declined), the new-best
panel and the settlement into the next game's first deal, and stopped at random frames of that stretch.
Started again, it must resume into a game that can go on or end: a piece on hand that fits, a free bomb
to tap, or the game over's panels, never a stuck tray with nothing offered.

Usage: kill_test.py BREVORA [KILLS] [--assets-dir DIR]
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

SEED = 11           # the game's seed: the stopped runs replay the uninterrupted one exactly
# Every start shows the start screen; its continue button opens the stored game (or a first one).
CONTINUE = "click Canvas/StartPanel/StartButtons/Continue"
# The first start of a player, played to past the tutorial (see tests/fixtures/past_tutorial.txt).
PAST_TUTORIAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "past_tutorial.txt")
KILL_SEED = 20250309
KILLS = 24
WORKERS = 4
SLOTS = 5           # slot objects of the tray: every one has its name key


def snapshot_keys():
    keys = []
    for r in range(10):
        for c in range(10):
            keys += [f"Grid{r}{c}", f"GridStar{r}{c}"]
    for k in range(SLOTS):
        keys += [f"UnderBlock{k}", f"UnderBlockState{k}", f"UnderBlockStarPos{k}"]
    return keys + ["Box", "BoxBlockState", "BoxState", "BoxStarPos"]


KEYS = snapshot_keys()

# A screen point on the first tray slot's bomb (reference pixels, origin top-left).
FIRST_BOMB = "105 852"
GAME_OVER_PANELS = ("resurgence", "trophy", "settlement")


def end_of_game_script():
    """A resumed second game, stuck under its tray on a chequer board, played to the next game's deal."""
    lines = ["settle", "pref set Guidance int 3", "pref set isFirst int 1", "pref set Reel int 1",
             "pref set Score int 120", "pref set BestScore int 100"]
    for r in range(10):
        for c in range(10):
            lines.append(f"pref set Grid{r}{c} int {1 if (r + c) % 2 == 0 else 0}")
    for k, template in enumerate((25, 12, 4)):
        lines += [f"pref set UnderBlock{k} string {template}", f"pref set UnderBlockState{k} int 0",
                  f"pref set UnderBlockStarPos{k} int -1"]
    lines += [CONTINUE, "settle",
              # The free bomb, then the single block it leaves laid: the tray is stuck again, now under
              # video bombs whose bar runs out and opens the revive offer.
              f"tap {FIRST_BOMB}", "settle", "drag 0 0 1", "wait 7",
              "click Canvas/Resurgence/NoThanks", "settle",
              "click Canvas/Trophy/Continue", "frames 30",
              # The first tap finishes the count-up, the second closes the settlement.
              "click Canvas/Settlement/Next", "wait 2.5", "click Canvas/Settlement/Next", "settle", "dump"]
    return "\n".join(lines) + "\n"


def where_it_leads(dump):
    """What a board shown after a restart leads to: "play" (a fitting piece), "bomb" (a free bomb to tap),
    "game over" (its panels), or None for a dead board."""
    pieces = [entry for entry in dump["tray"] + [dump["box"]] if entry is not None]
    if any(entry["usable"] for entry in pieces):
        return "play"
    if any(bomb is not None and bomb["look"] == "free" for bomb in dump["bombs"]):
        return "bomb"
    if any(panel in dump["panels"] for panel in GAME_OVER_PANELS):
        return "game over"
    return None


def end_of_game_kill(brevora, work, index, kill_at, delay):
    folder = os.path.join(work, f"end{index}")
    label = f"end-of-game stop {index} at frame {kill_at}"
    status, _, _ = run(brevora, folder, os.path.join(work, "end.txt"), SEED, kill_at=kill_at, delay=delay)
    assert status == -signal.SIGKILL, f"{label}: the run ended with {status} before it was stopped"
    status, out, err = run(brevora, folder, os.path.join(work, "restart.txt"), SEED + 1000, trace=False)
    assert status == 0, f"{label}: the restart exited with {status}\n{err[-3000:]}"
    dump = json.loads(out.strip().splitlines()[-1])
    leads = where_it_leads(dump)
    assert leads, (
        f"{label}: the restart shows a dead board: tray {dump['tray']}, box {dump['box']}, bombs {dump['bombs']}, "
        f"panels {dump['panels']}")
    shutil.rmtree(folder, ignore_errors=True)
    return leads


def end_of_game_stops(brevora, work, kills):
    with open(os.path.join(work, "end.txt"), "w") as f:
        f.write(end_of_game_script())
    status, out, err = run(brevora, os.path.join(work, "end-reference"), os.path.join(work, "end.txt"), SEED)
    assert status == 0, f"the uninterrupted end of a game exited with {status}\n{err[-3000:]}"
    frames = [json.loads(line) for line in out.splitlines() if line.startswith("{")]
    final = frames[-1]
    assert "board" in final, "the end-of-game script printed no dump"
    assert final["panels"] == [] and final["score"] == 0 and final["best"] == 121, (
        f"the script did not reach the next game: panels {final['panels']}, score {final['score']}")
    assert all(entry is not None and entry["usable"] for entry in final["tray"]), "the next game's tray is not dealt"
    traced = [entry for entry in frames if "board" not in entry]
    # From the resume of the stuck tray (its first save) to the last frame.
    first = next(entry["frame"] for entry in traced if entry.get("saved"))
    last = traced[-1]["frame"]
    rng = random.Random(KILL_SEED + 1)
    plans = [(index, rng.randint(first, last - 1), rng.uniform(0, 0.006)) for index in range(kills)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
        leads = list(pool.map(lambda p: end_of_game_kill(brevora, work, *p), plans))
    return last, {kind: leads.count(kind) for kind in sorted(set(leads))}


def long_script():
    lines = ["settle", CONTINUE, "settle"]
    for turn in range(14):
        lines += ["play", "play", "play"]
        lines.append("hold" if turn % 2 == 0 else "play")
        if turn % 5 == 4:
            lines.append("key R")
    lines.append("settle")
    return "\n".join(lines) + "\n"


def read_store(folder):
    """The snapshot keys the database on disk holds, read as a fresh process would."""
    path = os.path.join(folder, "prefs.db")
    if not os.path.exists(path):
        return {}
    db = sqlite3.connect(path)
    try:
        rows = db.execute("SELECT key, type, ivalue, fvalue, svalue FROM prefs").fetchall()
    finally:
        db.close()
    wanted = set(KEYS)
    stored = {}
    for key, kind, ivalue, fvalue, svalue in rows:
        if key in wanted:
            stored[key] = ivalue if kind == 1 else fvalue if kind == 2 else svalue
    return stored


def parse_trace(text, label):
    """frame -> saved snapshot, for the frames whose line is complete; and the last such frame."""
    saved, last = {}, 0
    for line in text.splitlines():
        try:
            entry = json.loads(line)
        except ValueError:
            break  # the line the stop cut short
        frame = entry["frame"]
        assert frame == last + 1, f"{label}: the trace goes from frame {last} to frame {frame}"
        last = frame
        if "saved" in entry:
            saved[last] = entry["saved"]
    return saved, last


class Reference:
    def __init__(self, saved, last):
        self.frames = sorted(saved)
        self.saved = saved
        self.last = last

    def at(self, frame):
        """The snapshot stored after the given frame was committed."""
        found = {}
        for f in self.frames:
            if f > frame:
                break
            found = self.saved[f]
        return found


def run(brevora, folder, script, seed, trace=True, kill_at=None, delay=0.0):
    """Runs the program (brevora: its path and the arguments every run starts with); with kill_at, stops
    it with SIGKILL once it reports that frame committed and delay more seconds have passed (somewhere in
    the frames that follow). Returns the exit status, the whole standard output and the standard error."""
    if not os.path.exists(folder):
        # A fresh folder is first made a player's past the tutorial and the day's gift, so that the
        # scripts start on the start screen.
        subprocess.run([*brevora, "--headless", "--data-dir", folder, "--seed", str(seed), "--date", "2025-03-09T10:00:00",
                        "--network", "off", "--script", PAST_TUTORIAL], check=True, capture_output=True, timeout=300)
    args = [*brevora, "--headless", "--data-dir", folder, "--seed", str(seed), "--date", "2025-03-09T10:00:00",
            "--network", "off", "--script", script]
    if trace:
        args += ["--trace-saves", "-"]
    # Standard error goes to a file, so that standard output has one reader: reading the rest with
    # communicate() after the stop would skip what the line reader had already buffered, the newest
    # lines, and the store would look ahead of the trace.
    with tempfile.TemporaryFile() as errors:
        proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=errors)
        out = b""
        if kill_at is not None:
            for line in proc.stdout:
                out += line
                try:
                    if json.loads(line).get("frame", 0) >= kill_at:
                        if delay > 0:
                            time.sleep(delay)
                        proc.send_signal(signal.SIGKILL)
                        break
                except ValueError:
                    pass
        out += proc.stdout.read()
        proc.stdout.close()
        status = proc.wait(timeout=300)
        errors.seek(0)
        return status, out.decode(), errors.read().decode()


def board_of(stored):
    return ["".join(str(stored.get(f"Grid{r}{c}", 0)) for c in range(10)) for r in range(10)]


def stars_of(stored):
    return ["".join(str(stored.get(f"GridStar{r}{c}", 0)) for c in range(10)) for r in range(10)]


def piece_of(stored, name_key, star_key):
    name = stored.get(name_key, "0")
    return None if name == "0" else (int(name), stored.get(star_key, 0))


def tray_of(stored):
    return [piece_of(stored, f"UnderBlock{k}", f"UnderBlockStarPos{k}") for k in range(3)]


def shown_piece(entry):
    return None if entry is None else (entry["template"], entry["starpos"])


def check_resumed(brevora, folder, stored, label):
    """Starts the program on the stopped run's folder; what it shows and saves again is that snapshot.
    Returns whether the empty-tray mend dealt a tray."""
    script = os.path.join(folder, "..", "restart.txt")
    status, out, err = run(brevora, folder, script, seed=SEED + 1000, trace=False)
    assert status == 0, f"{label}: the restart exited with {status}\n{err[-3000:]}"
    dump = json.loads(out.strip().splitlines()[-1])
    assert dump["board"] == board_of(stored), f"{label}: board {dump['board']} != saved {board_of(stored)}"
    assert dump["stars"] == stars_of(stored), f"{label}: stars differ"
    box = piece_of(stored, "Box", "BoxStarPos")
    assert shown_piece(dump["box"]) == box, f"{label}: hold box {dump['box']} != saved {box}"
    saved_tray = tray_of(stored)
    shown_tray = [shown_piece(entry) for entry in dump["tray"]]
    mended = all(piece is None for piece in saved_tray)
    if mended:
        assert all(piece is not None for piece in shown_tray), f"{label}: an empty tray was not dealt: {shown_tray}"
    else:
        assert shown_tray == saved_tray, f"{label}: tray {shown_tray} != saved {saved_tray}"
    again = read_store(folder)
    if mended:
        for key in KEYS:
            if key.startswith("Grid") or key.startswith("Box"):
                assert again.get(key) == stored.get(key), f"{label}: {key} changed on the restart"
    else:
        changed = {k: (stored.get(k), again.get(k)) for k in KEYS if stored.get(k) != again.get(k)}
        assert not changed, f"{label}: the restart saved a different snapshot: {changed}"
    return mended


def one_kill(brevora, work, reference, index, kill_at, delay, resume_kill_at):
    folder = os.path.join(work, f"kill{index}")
    label = f"stop {index} at frame {kill_at}"
    status, out, _ = run(brevora, folder, os.path.join(work, "long.txt"), SEED, kill_at=kill_at, delay=delay)
    assert status == -signal.SIGKILL, f"{label}: the run ended with {status} before it was stopped"
    saved, last = parse_trace(out, label)
    # Up to its stop, the stopped run is the uninterrupted one.
    for frame, snapshot in saved.items():
        assert snapshot == reference.at(frame), f"{label}: frame {frame} saved differently from the reference"
    stored = read_store(folder)
    allowed = [reference.at(last), reference.at(last + 1)]
    if stored not in allowed:
        newer = [f for f in reference.frames if reference.saved[f] == stored]
        raise AssertionError(
            f"{label}: the trace ends at frame {last}, but the store holds neither the snapshot of frame {last} "
            f"nor that of frame {last + 1}; keys that differ from frame {last}'s: "
            f"{sorted(k for k in KEYS if stored.get(k) != allowed[0].get(k))}; "
            f"the uninterrupted run saved this snapshot at frames {newer or 'never'}")
    mid_save = stored == allowed[1] and allowed[0] != allowed[1]
    if resume_kill_at is not None:
        status, _, _ = run(brevora, folder, os.path.join(work, "idle.txt"), SEED + 2000, kill_at=resume_kill_at)
        assert status == -signal.SIGKILL, f"{label}: the restart ended with {status} before it was stopped"
        during = read_store(folder)
        if any(piece is not None for piece in tray_of(stored)):
            assert during == stored, f"{label}: a restart stopped at frame {resume_kill_at} changed the snapshot"
        else:
            assert board_of(during) == board_of(stored), f"{label}: a stopped restart changed the board"
            stored = during
    mended = check_resumed(brevora, folder, stored, label)
    shutil.rmtree(folder, ignore_errors=True)
    return mid_save, mended


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("brevora")
    parser.add_argument("kills", nargs="?", type=int, default=KILLS)
    parser.add_argument("--assets-dir", help="the game's assets (default: where the program finds them)")
    options = parser.parse_args()
    brevora = [options.brevora] + (["--assets-dir", options.assets_dir] if options.assets_dir else [])
    kills = options.kills
    work = tempfile.mkdtemp(prefix="brevora-kill-")
    try:
        with open(os.path.join(work, "long.txt"), "w") as f:
            f.write(long_script())
        with open(os.path.join(work, "restart.txt"), "w") as f:
            f.write(f"settle\n{CONTINUE}\nsettle\ndump\n")
        with open(os.path.join(work, "idle.txt"), "w") as f:
            f.write(f"frames 1\n{CONTINUE}\nframes 600\n")
        status, out, err = run(brevora, os.path.join(work, "reference"), os.path.join(work, "long.txt"), SEED)
        assert status == 0, f"the uninterrupted run exited with {status}\n{err[-3000:]}"
        saved, last = parse_trace(out, "the uninterrupted run")
        reference = Reference(saved, last)
        assert len(saved) > 20, f"the script saved only {len(saved)} snapshots"
        assert read_store(os.path.join(work, "reference")) == reference.at(last), "the trace is not what was stored"
        # Something parked in the hold box and something cleared, or the test proves little.
        assert any(s.get("Box", "0") != "0" for s in saved.values()), "the script never used the hold box"

        rng = random.Random(KILL_SEED)
        plans = []
        # Stops fall after the first save: the game is dealt once the start screen's continue button is
        # pressed, and a stop before that leaves no game to resume.
        first = next(f for f in reference.frames if reference.saved[f])
        saving = [f for f in reference.frames if first < f < last]
        for index in range(kills):
            # Half the stops aim at a frame that saves (the program is a frame or two ahead of the trace
            # when the signal lands), the others anywhere.
            kill_at = rng.choice(saving) - 1 if index % 2 == 0 else rng.randint(first, last - 1)
            delay = rng.uniform(0, 0.006)
            resume_kill_at = rng.randint(1, 30) if index % 3 == 2 else None
            plans.append((index, kill_at, delay, resume_kill_at))
        with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
            results = list(pool.map(lambda p: one_kill(brevora, work, reference, *p), plans))
        mid = sum(1 for m, _ in results if m)
        mended = sum(1 for _, d in results if d)
        print(f"{kills} stops over {last} frames and {len(saved)} saved snapshots: every store held one whole "
              f"snapshot ({mid} kept the save of the frame being played, {mended} resumed to an empty tray and dealt)")
        end_kills = max(1, kills // 2)
        end_frames, leads = end_of_game_stops(brevora, work, end_kills)
        print(f"{end_kills} stops over the {end_frames} frames from a stuck tray to the next game's deal: every "
              f"restart could go on or end ({', '.join(f'{n} to {kind}' for kind, n in leads.items())})")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
