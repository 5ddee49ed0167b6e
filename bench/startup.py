#!/usr/bin/env python3
"""Time from exec to the first frame, headless and in a window under Xvfb.

Headless: each run is `brevora --headless --script S` where S runs one frame and quits; the time is
the whole run, exec to exit. Window: S runs one frame, saves a screenshot and quits; the time is from
exec until the screenshot file appears (the program's teardown is not counted). Every run starts with
an empty data folder, as a first start does. Prints the median and the range of each.

Use a release build: bench/startup.py --program build/release/app/brevora [--runs 21] [--no-window]
"""
import argparse
import os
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


def fresh_data(work):
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    return data


def time_headless(program, work, env):
    script = os.path.join(work, "headless.txt")
    write(script, "frames 1\nquit\n")
    command = [program, "--headless", "--seed", "7", "--date", "2026-12-23", "--data-dir", fresh_data(work),
               "--script", script]
    start = time.perf_counter()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"headless run failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return elapsed


def time_window(program, work, env, timeout):
    shot = os.path.join(work, "first.png")
    if os.path.exists(shot):
        os.remove(shot)
    script = os.path.join(work, "window.txt")
    write(script, f"frames 1\nscreenshot {shot}\nquit\n")
    command = [program, "--seed", "7", "--date", "2026-12-23", "--data-dir", fresh_data(work), "--script", script]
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
    child.wait(timeout)
    return elapsed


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


def report(name, times, goal):
    ms = sorted(t * 1000 for t in times)
    median = statistics.median(ms)
    verdict = "meets" if median <= goal else "misses"
    print(f"{name}: median {median:.1f} ms (min {ms[0]:.1f}, max {ms[-1]:.1f}, {len(ms)} runs; "
          f"{verdict} the goal of {goal} ms)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "release", "app", "brevora"))
    parser.add_argument("--runs", type=int, default=21)
    parser.add_argument("--no-window", action="store_true", help="skip the window measurement")
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds one run may take at most")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit(f"no program at {args.program} (build the release preset first)")
    if args.runs < 1:
        sys.exit("--runs must be at least 1")

    env = dict(os.environ)
    # As on a test machine: no sound card, the software renderer.
    env.update(SDL_AUDIODRIVER="dummy", SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
    with tempfile.TemporaryDirectory() as work:
        time_headless(args.program, work, env)  # warms the page cache
        report("headless exec to first frame", [time_headless(args.program, work, env) for _ in range(args.runs)], 60)
        if args.no_window:
            return
        with Xvfb() as server:
            env["DISPLAY"] = server.display
            time_window(args.program, work, env, args.timeout)
            report("window exec to first frame (Xvfb)",
                   [time_window(args.program, work, env, args.timeout) for _ in range(args.runs)], 250)


if __name__ == "__main__":
    main()
