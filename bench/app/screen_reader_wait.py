#!/usr/bin/python3
# How long a screen reader waits for its answers while a Wave Auto Play plays
# a long sound, against the same questions while the window is idle.
#
# Each round starts the player on a private Xvfb and session bus (with the
# accessibility bus it starts), asks its main window RUNS questions while it
# is idle, starts Auto Play on a ten-minute sound with Alt+A, and asks the
# status window RUNS questions while the sound plays.  A question is what a
# screen reader asks when a window gains the focus: the place, the role and
# the attributes of every object in it, each a call the player answers
# (no client keeps those).  Rounds take turns between the builds given, so a
# change of the machine's load hits them alike.  It prints, per build, the
# median and the 90th percentile of a question's time and of one call's, idle
# and in the sound.
#
# Usage: bench/app/screen_reader_wait.py [--rounds N] [--runs N]
#                                         SONABAR [SONABAR...]
# Needs Xvfb, xdotool, dbus-run-session, at-spi2-core and python3-pyatspi
# (tools/install-deps.sh test).
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

if os.environ.get("SONABAR_BENCH_BUS") != "1":
    os.environ["SONABAR_BENCH_BUS"] = "1"
    os.execvp("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv)

# The end-to-end tests' way to ask the accessibility bus.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "e2e"))
import accessible  # noqa: E402  (only under the private bus)
import pyatspi  # noqa: E402


def silent_wave(path, seconds):
    frames = 8000 * seconds
    header = (b"RIFF" + (36 + frames).to_bytes(4, "little") + b"WAVEfmt " +
              (16).to_bytes(4, "little") + (1).to_bytes(2, "little") +
              (1).to_bytes(2, "little") + (8000).to_bytes(4, "little") +
              (8000).to_bytes(4, "little") + (1).to_bytes(2, "little") +
              (8).to_bytes(2, "little") + b"data" + frames.to_bytes(4, "little"))
    with open(path, "wb") as f:
        f.write(header + b"\x80" * frames)


def until(what):
    found = accessible.wait_for(what, 30)
    if not found:
        raise RuntimeError("gave up waiting")
    return found


def ask(window, calls):
    """One question; appends the time of each call to calls, returns the whole."""
    start = time.perf_counter()
    for o in [window] + list(accessible.objects(window, closed_menus=True)):
        for call in (lambda: o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS),
                     o.getAttributes):
            t = time.perf_counter()
            call()
            calls.append(time.perf_counter() - t)
    return time.perf_counter() - start


def one_round(sonabar, runs, folder, figures):
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL)
    display = ":" + xvfb.stdout.readline().decode().strip()
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_RUNTIME_DIR=os.path.join(folder, "runtime"))
    env.pop("QT_QPA_PLATFORM", None)
    os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    player = subprocess.Popen([sonabar], cwd=os.path.join(folder, "music"), env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        main = until(lambda: accessible.shown_window("Sonabar"))
        for _ in range(runs):
            figures["idle"].append(ask(main, figures["idle call"]))
        xid = until(lambda: subprocess.run(
            ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(player.pid),
             "--name", "^Sonabar$"], env=env, capture_output=True, text=True).stdout.split())
        subprocess.run(["xdotool", "key", "--window", xid[0], "alt+a"], env=env)
        status = until(lambda: accessible.shown_window("STATUS"))
        for _ in range(runs):
            figures["in the sound"].append(ask(status, figures["in the sound call"]))
    finally:
        player.kill()
        player.wait()
        xvfb.kill()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--runs", type=int, default=20)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    kinds = ("idle", "idle call", "in the sound", "in the sound call")
    figures = {b: {k: [] for k in kinds} for b in args.builds}
    with tempfile.TemporaryDirectory(prefix="sonabar-reader-") as top:
        for r in range(args.rounds):
            # A rotating order: each build goes first in turn.
            order = args.builds[r % len(args.builds):] + args.builds[:r % len(args.builds)]
            for build in order:
                folder = tempfile.mkdtemp(dir=top)
                os.makedirs(os.path.join(folder, "music"))
                silent_wave(os.path.join(folder, "music", "a.wav"), 600)
                one_round(os.path.abspath(build), args.runs, folder, figures[build])
    for build in args.builds:
        print(build)
        for kind in kinds:
            values = sorted(figures[build][kind])
            p90 = values[min(len(values) - 1, int(len(values) * 0.9))]
            print(f"  {kind:18} median {1000 * statistics.median(values):8.2f} ms"
                  f"   p90 {1000 * p90:8.2f} ms   ({len(values)})")


main()
