#!/usr/bin/env python3
"""Time from exec to the first frame, headless and in a window under Xvfb.

Headless: each run is `brevora --headless --script S` where S runs one frame and quits; the time is
the whole run, exec to exit. Window: S runs one frame, saves a screenshot and quits; the time is from
exec until the screenshot file appears (the program's teardown is not counted). Each is measured as a
first start (an empty data folder, so every store is created) and as a later start (the folder the
previous run left). Prints the median and range of the wall time and the median CPU time (user +
system, teardown included) of each.

Use a release build: bench/startup.py --program build/release/app/brevora [--runs 21] [--no-window]
[--work /dev/shm] [--flushes]

--flushes also counts, under strace, the flushes to disk (fsync and fdatasync calls) of one headless
first start and one later start, by file: each is a wait on the disk when the data folder is on one.
"""
import argparse
import os
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def data_folder(work, first_start):
    data = os.path.join(work, "data")
    if first_start:
        shutil.rmtree(data, ignore_errors=True)
    return data


def time_headless(program, work, env, first_start):
    script = os.path.join(work, "headless.txt")
    write(script, "frames 1\nquit\n")
    command = [program, "--headless", "--seed", "7", "--date", "2026-12-23", "--data-dir",
               data_folder(work, first_start), "--script", script]
    cpu = children_cpu()
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"headless run failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return elapsed, children_cpu() - cpu


def time_window(program, work, env, first_start, timeout):
    shot = os.path.join(work, "first.png")
    if os.path.exists(shot):
        os.remove(shot)
    script = os.path.join(work, "window.txt")
    write(script, f"frames 1\nscreenshot {shot}\nquit\n")
    command = [program, "--seed", "7", "--date", "2026-12-23", "--data-dir", data_folder(work, first_start),
               "--script", script]
    cpu = children_cpu()
    start = time.perf_counter()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    # The screenshot is renamed into place whole, so its name appearing is the condition.
    while not os.path.exists(shot):
        if child.poll() is not None:
            sys.exit(f"window run ended ({child.returncode}) before its first frame: "
                     f"{child.stderr.read().decode(errors='replace')}")
        if time.perf_counter() - start > timeout:
            child.kill()
            sys.exit("window run: no first frame within the time limit")
        time.sleep(0.0005)
    elapsed = time.perf_counter() - start
    if child.wait(timeout) != 0:
        sys.exit(f"window run failed ({child.returncode}): {child.stderr.read().decode(errors='replace')}")
    return elapsed, children_cpu() - cpu


def count_flushes(program, work, env):
    if shutil.which("strace") is None:
        sys.exit("--flushes needs strace")
    script = os.path.join(work, "headless.txt")
    write(script, "frames 1\nquit\n")
    data = data_folder(work, True)
    trace = os.path.join(work, "flushes.txt")
    for start in ("first start", "later start"):
        command = ["strace", "-f", "-y", "-qq", "-e", "trace=fsync,fdatasync", "-o", trace, program, "--headless",
                   "--seed", "7", "--date", "2026-12-23", "--data-dir", data, "--script", script]
        done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
        if done.returncode != 0:
            sys.exit(f"headless run under strace failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
        files = {}
        with open(trace, encoding="utf-8", errors="replace") as lines:
            for line in lines:
                # "PID fdatasync(4</path/prefs.db-wal>) = 0"
                if "sync(" not in line or "<" not in line:
                    continue
                name = line.split("<", 1)[1].split(">", 1)[0]
                name = "(the folder)" if name == data else os.path.basename(name)
                if ".tmp-" in name:  # an atomic replacement's temporary counts for its file
                    name = name.rsplit(".tmp-", 1)[0]
                files[name] = files.get(name, 0) + 1
        listed = ", ".join(f"{name} {count}" for name, count in sorted(files.items()))
        print(f"headless {start}: {sum(files.values())} flushes ({listed or 'none'})")


class Xvfb:
    """A private X server; its display number is the one it reports once it accepts clients."""

    def __enter__(self):
        if shutil.which("Xvfb") is None:
            sys.exit("Xvfb is not installed (scripts/install-deps installs it)")
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "720x1280x24",
                                        "-nolisten", "tcp"], pass_fds=(write_end,), stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as reported:
            number = reported.readline().strip()
        if not number:
            self.server.kill()
            sys.exit("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.server.send_signal(signal.SIGTERM)
        self.server.wait(10)


def measure(name, goal, runs, run):
    run(True)  # warms the page cache and leaves a data folder for the first later start
    for first_start in (True, False):
        results = [run(first_start) for _ in range(runs)]
        wall = sorted(r[0] * 1000 for r in results)
        cpu = statistics.median(r[1] * 1000 for r in results)
        median = statistics.median(wall)
        verdict = "meets" if median <= goal else "misses"
        start = "first start" if first_start else "later start"
        print(f"{name}, {start}: median {median:.1f} ms (min {wall[0]:.1f}, max {wall[-1]:.1f}; CPU {cpu:.1f} ms; "
              f"{len(wall)} runs; {verdict} the goal of {goal} ms)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "release", "app", "brevora"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--no-window", action="store_true", help="skip the window measurement")
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds one run may take at most")
    parser.add_argument("--work", help="folder for the runs' data folders (default: a new temporary folder); "
                                       "one in memory, such as /dev/shm, leaves the disk's flushes out")
    parser.add_argument("--flushes", action="store_true", help="also count the flushes of a first and a later start")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit(f"no program at {args.program} (build the release preset first)")
    if args.runs < 1:
        sys.exit("--runs must be at least 1")

    env = dict(os.environ)
    # As on a test machine: no sound card, the software renderer.
    env.update(SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
    with tempfile.TemporaryDirectory(dir=args.work) as work:
        if args.flushes:
            count_flushes(args.program, work, env)
        measure("headless exec to first frame", 60, args.runs,
                lambda first: time_headless(args.program, work, env, first))
        if args.no_window:
            return
        with Xvfb() as server:
            env["DISPLAY"] = server.display
            measure("window exec to first frame (Xvfb)", 250, args.runs,
                    lambda first: time_window(args.program, work, env, first, args.timeout))


if __name__ == "__main__":
    main()
