"""Frames per second, processor use and updates of the real game during a match
under Xvfb. Not a test: run by hand (see docs/performance.md, "Match rendering").

    FERROVOX_GAME_DIR=build/game python3 tests/player/data/match_perf/measure_match.py
    FERROVOX_GAME_DIR=build/game MEASURE_WIDTH=1200 python3 ...  (a 1200x900 window)
    FERROVOX_GAME_DIR=build/game MEASURE_SINK=1 python3 ...  (sound through ALSA's file sink)

Both players drive, turn and fire on the duel arena with the default tuning.
The frames are counted by frame_counter.so (built here with cc), which wraps
Allegro's blit; it also counts the timer's ticks (the updates that fell due)
and the updates the game ran (one keyboard_needs_poll call per update), so
that a lost update shows as ticks without their update, and how long after its
tick each frame reached the screen. Processor time comes from /proc/PID/stat.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.abspath(os.path.join(HERE, "..", "..")))
from harness import Game, Keys, Xvfb  # noqa: E402
from test_match import ASOUNDRC  # noqa: E402

SECONDS = float(os.environ.get("MEASURE_SECONDS", "20"))
# The window's width (settings.cfg); the screen is made large enough for it.
WIDTH = int(os.environ.get("MEASURE_WIDTH", "800"))


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def cpu_ns(pid):
    """The nanoseconds every thread of the process ran (schedstat: finer than
    the 10 ms ticks of /proc/PID/stat)."""
    total = 0
    task = "/proc/%d/task" % pid
    for tid in os.listdir(task):
        try:
            with open(os.path.join(task, tid, "schedstat")) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def frames(path):
    """The latest line of the counter: (seconds, frames, ticks, updates, lag sum, lag max)."""
    try:
        with open(path) as f:
            lines = f.read().split("\n")
        t, n, ticks, updates, lag_sum, lag_max = lines[-2].split()
        return float(t), int(n), int(ticks), int(updates), int(lag_sum), int(lag_max)
    except (OSError, IndexError, ValueError):
        return None


def all_lines(path):
    with open(path) as f:
        return [tuple(float(v) if i == 0 else int(v) for i, v in enumerate(line.split()))
                for line in f if line.strip()]


def main():
    build = tempfile.mkdtemp(prefix="frame-counter-")
    shim = os.path.join(build, "frame_counter.so")
    subprocess.run(["cc", "-shared", "-fPIC", "-O2", os.path.join(HERE, "frame_counter.c"),
                    "-o", shim, "-ldl"], check=True)
    counts = os.path.join(build, "frames.txt")
    xvfb = Xvfb(size=(max(1024, WIDTH + 200), max(768, WIDTH * 3 // 4 + 200))).start()
    with Game(env={"LD_PRELOAD": shim, "FRAME_COUNT_FILE": counts}, time_limit=SECONDS + 60,
              xvfb=xvfb) as g:
        # MEASURE_SETTINGS: the settings.cfg to measure with ("music.on = 0\n": no music),
        # the window's width added.
        settings = os.environ.get("MEASURE_SETTINGS", "").replace("\\n", "\n")
        if WIDTH != 800:
            settings += "window.width = %d\n" % WIDTH
            g.picture = (0, 0, WIDTH, WIDTH * 3 // 4)
        g.write_file("settings.cfg", settings)
        g.clear_dir("maps")
        shutil.copy(os.path.join(HERE, "..", "match_arenas", "duel.txt"), g.path("maps/duel.txt"))
        # MEASURE_SINK: the sound mixed and written to a WAV file (ALSA's file sink, which
        # takes it faster than real time) instead of Allegro's silent driver.
        sound = os.path.join(build, "sound.wav") if os.environ.get("MEASURE_SINK") else None
        if sound:
            g.write_file(os.path.join(g.home, ".asoundrc"), ASOUNDRC % sound)
        g.start()
        g.wait_menu()
        g.tap(Keys.ENTER)
        time.sleep(1.0)
        # Green: forward, turning, firing. Red: forward, gun turning, firing.
        g.tap("d")
        g.tap(Keys.PAD6)
        g.tap("a")
        g.tap(Keys.PAD7)
        g.key_down("e", Keys.PAD9)
        time.sleep(1.0)
        f0, c0, n0, w0 = frames(counts), cpu_seconds(g.pid), cpu_ns(g.pid), time.monotonic()
        s0 = os.path.getsize(sound) if sound else 0
        time.sleep(SECONDS)
        f1, c1, n1, w1 = frames(counts), cpu_seconds(g.pid), cpu_ns(g.pid), time.monotonic()
        if sound:
            print("%.1f s of sound made (44100 Hz stereo)" % (
                (os.path.getsize(sound) - s0) / (44100 * 4)))
        g.screenshot("measured")
        g.key_up("e", Keys.PAD9)
        wall = w1 - w0
        if f1[2] == 0 or f1[1] == 0:
            # No timer (updates paced by the game's own clock) or a scaled
            # screen (no blit to count frames by): the processor share, and
            # the key samples (one a pass and one an update).
            print("window %.1f s at %d wide: processor %.2f %% of one core (schedstat "
                  "%.2f %%); %d key samples (%.1f/s)"
                  % (wall, WIDTH, 100.0 * (c1 - c0) / wall, (n1 - n0) / wall / 1e7,
                     f1[3] - f0[3], (f1[3] - f0[3]) / (f1[0] - f0[0])))
        else:
            report(f0, f1, c0, c1, wall, counts)
        g.leave_match()
        g.wait_menu(timeout=20)
        g.tap(Keys.ESC)
        g.wait_exit()
    xvfb.stop()
    shutil.rmtree(build, ignore_errors=True)


def report(f0, f1, c0, c1, wall, counts):
    """The frames, ticks and updates of a run with a timer at 1x."""
    fps = (f1[1] - f0[1]) / (f1[0] - f0[0])
    ticks, updates = f1[2] - f0[2], f1[3] - f0[3]
    # After every frame all due updates have run; a tick may arrive while
    # the frame is drawn, so at most one tick is ever ahead. (The menus
    # also poll the keyboard: only the match window is counted.)
    backlog = max((t - f0[2]) - (u - f0[3]) for (s, _, t, u, _, _) in all_lines(counts)
                  if f0[0] <= s <= f1[0])
    # How long after the latest tick each frame reached the screen.
    lag = (f1[4] - f0[4]) / 1000.0 / max(1, f1[1] - f0[1])
    print("window %.1f s: %.1f frames/s, processor %.1f %% of one core; over the "
          "counter's %.1f s: %d ticks (%.1f/s), %d updates, at most %d due update(s) "
          "waiting after a frame; a frame on the screen %.2f ms after its tick "
          "(mean; the longest in the whole run %.1f ms)"
          % (wall, fps, 100.0 * (c1 - c0) / wall, f1[0] - f0[0], ticks,
             ticks / (f1[0] - f0[0]), updates, backlog, lag, f1[5] / 1000.0))


if __name__ == "__main__":
    main()
