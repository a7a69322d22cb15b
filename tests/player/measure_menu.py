#!/usr/bin/env python3
"""Measures the start-up and the idle main menu of the real game under Xvfb.

    FERROVOX_GAME_DIR=build/game FERROVOX_BARE_WINDOW=build/bare_window \\
        python3 tests/player/measure_menu.py [--runs 7] [--idle 10] [--rounds 3]

1. Time from process start (just before fork/exec) to the first complete main
   menu frame on the screen: median of --runs starts. The screen is polled
   through XGetImage on the menu box and footer only (about 1 ms per look), and
   errorLog.txt is polled at the same time so the wall time at which the main
   start-up lines appear shows where the time goes.
2. Processor share of the idle menu over --idle seconds, from utime+stime of
   /proc/PID/stat (all threads), side by side with bare_window (the same
   800x600 window and devices, a 10 ms wait per pass and nothing else),
   each on its own Xvfb, at the same time; --rounds rounds.
3. Peak memory: VmHWM of /proc/PID/status at the end of the idle period, and
   the largest mappings by resident size.

Prints a Markdown report on stdout.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (FOOTER_BOX, MENU_BOX, Game, Keys, Xvfb, _outline_white, _reap,  # noqa: E402
                     _spawn, menu_selection)

CLK_TCK = os.sysconf("SC_CLK_TCK")
MILESTONES = [
    "GameState starting up...",
    "allegro_init() succeeded.",
    "set_gfx_mode() succeeded.",
    "install_keyboard() succeeded.",
    "install_mouse() succeeded.",
    "install_timer() succeeded.",
    "install_sound()",
    "GameState started up.",
    "graphic resources successfully loaded.",
    "sample resources successfully loaded.",
    "Scoreboard",
]


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLK_TCK  # utime, stime


def run_ns(pid):
    """Time on a processor of all threads, in ns (schedstat: finer than clock ticks)."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError):
            pass
    return total


def status_kb(pid, key):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return None


def biggest_mappings(pid, count=8):
    sizes, current = {}, None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            parts = line.split()
            if "-" in parts[0] and len(parts) >= 5 and not parts[0].endswith(":"):
                current = parts[5] if len(parts) > 5 else "[anonymous]"
            elif parts[0] == "Rss:" and current is not None:
                sizes[current] = sizes.get(current, 0) + int(parts[1])
    return sorted(sizes.items(), key=lambda kv: -kv[1])[:count]


def menu_on_screen(x):
    box = x.grab(MENU_BOX[0], MENU_BOX[1], MENU_BOX[2] - MENU_BOX[0] + 1, MENU_BOX[3] - MENU_BOX[1] + 1)
    if not _outline_white(box, MENU_BOX) or menu_selection(box) is None:
        return False
    foot = x.grab(FOOTER_BOX[0], FOOTER_BOX[1], FOOTER_BOX[2] - FOOTER_BOX[0] + 1,
                  FOOTER_BOX[3] - FOOTER_BOX[1] + 1)
    return _outline_white(foot, FOOTER_BOX)


def time_to_menu(xvfb):
    """One start: seconds to the first menu frame and to each log milestone."""
    with Game(xvfb=xvfb) as g:
        x = g._xconn()
        g.start(wait_window=False)
        t0 = g.started_at
        seen, menu_at = {}, None
        deadline = t0 + 30
        while time.monotonic() < deadline:
            now = time.monotonic()
            if menu_at is None and menu_on_screen(x):
                menu_at = now - t0
            log = g.log_text()
            for m in MILESTONES:
                if m not in seen and m in log:
                    seen[m] = now - t0
            if menu_at is not None:
                break
            if not g.running():
                raise RuntimeError("the game ended during start-up (exit %s)" % g.returncode)
            time.sleep(0.0005)
        if menu_at is None:
            raise RuntimeError("no menu frame within 30 s")
        g.find_window()
        g.focus()
        g.tap(Keys.ESC)
        if g.wait_exit() != 0:
            raise RuntimeError("exit code %s" % g.returncode)
        return menu_at, seen


class Idle:
    """A program that shows a window and then idles: the game's menu or bare_window."""

    def __init__(self, kind, bare):
        self.kind = kind
        self.xvfb = Xvfb().start()
        if kind == "game":
            self.game = Game(xvfb=self.xvfb)
            self.game.start()
            self.game.wait_menu()
            self.pid = self.game.pid
        else:
            self.game = None
            args = [bare] + (["--sound"] if kind == "bare+sound" else [])
            self.proc = _spawn(args, env=dict(os.environ, DISPLAY=self.xvfb.display),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.pid = self.proc.pid
            time.sleep(0.5)
            if self.proc.poll() is not None:
                raise RuntimeError("%s ended at once (exit %s)" % (bare, self.proc.returncode))

    def sample(self):
        return time.monotonic(), cpu_seconds(self.pid), run_ns(self.pid)

    def close(self):
        hwm = status_kb(self.pid, "VmHWM")
        maps = biggest_mappings(self.pid)
        if self.game is not None:
            self.game.tap(Keys.ESC)
            code = self.game.wait_exit()
            self.game.close()
            if code != 0:
                raise RuntimeError("the game ended with %s" % code)
        else:
            _reap(self.proc)
        self.xvfb.stop()
        return hwm, maps


def idle_round(bare, seconds):
    kinds = ["game", "bare", "bare+sound"] if bare else ["game"]
    progs = [Idle(k, bare) for k in kinds]
    try:
        time.sleep(1.0)  # let start-up settle
        before = [p.sample() for p in progs]
        time.sleep(seconds)
        after = [p.sample() for p in progs]
        out = {}
        for p, b, a in zip(progs, before, after):
            wall = a[0] - b[0]
            out[p.kind] = {
                "ticks_pct": 100.0 * (a[1] - b[1]) / wall,
                "sched_pct": 100.0 * (a[2] - b[2]) / 1e9 / wall,
            }
        for p in progs:
            hwm, maps = p.close()
            out[p.kind]["hwm_kb"] = hwm
            out[p.kind]["maps"] = maps
        return out
    finally:
        for p in progs:
            try:
                if p.game is not None:
                    p.game.close()
                else:
                    _reap(p.proc)
                p.xvfb.stop()
            except Exception:
                pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--idle", type=float, default=10.0)
    ap.add_argument("--rounds", type=int, default=3)
    args = ap.parse_args()
    bare = os.environ.get("FERROVOX_BARE_WINDOW")
    if not bare or not os.access(bare, os.X_OK):
        sys.exit("set FERROVOX_BARE_WINDOW to the built bare_window program")

    with Xvfb() as xvfb:
        starts = [time_to_menu(xvfb) for _ in range(args.runs)]
    menus = sorted(s[0] * 1000 for s in starts)
    print("### Time to the first complete menu frame (%d starts)\n" % args.runs)
    print("median %.0f ms (min %.0f, max %.0f); all: %s ms\n" % (
        statistics.median(menus), menus[0], menus[-1], ", ".join("%.0f" % m for m in menus)))
    print("Wall time after process start at which the log showed (median):\n")
    for m in MILESTONES:
        times = [s[1][m] * 1000 for s in starts if m in s[1]]
        if times:
            print("- \"%s\": %.0f ms" % (m, statistics.median(times)))
    print()

    rounds = [idle_round(bare, args.idle) for _ in range(args.rounds)]
    print("### Idle menu over %.0f s, side by side (%% of one core)\n" % args.idle)
    print("| round | game (ticks) | bare (ticks) | bare+sound (ticks) | game (schedstat) | bare (schedstat) | bare+sound (schedstat) |")
    print("|---|---|---|---|---|---|---|")
    for i, r in enumerate(rounds, 1):
        print("| %d | %.2f | %.2f | %.2f | %.3f | %.3f | %.3f |" % (
            i, r["game"]["ticks_pct"], r["bare"]["ticks_pct"], r["bare+sound"]["ticks_pct"],
            r["game"]["sched_pct"], r["bare"]["sched_pct"], r["bare+sound"]["sched_pct"]))

    def med(kind, key):
        return statistics.median(r[kind][key] for r in rounds)

    print("\nmedian: game %.2f %%, bare %.2f %%, bare+sound %.2f %% (utime+stime); "
          "game %.3f %%, bare %.3f %%, bare+sound %.3f %% (schedstat)\n" % (
              med("game", "ticks_pct"), med("bare", "ticks_pct"), med("bare+sound", "ticks_pct"),
              med("game", "sched_pct"), med("bare", "sched_pct"), med("bare+sound", "sched_pct")))
    print("### Peak memory (VmHWM)\n")
    for kind in ("game", "bare", "bare+sound"):
        print("- %s: %.1f MB (max of rounds)" % (kind, max(r[kind]["hwm_kb"] for r in rounds) / 1024))
    print("\nLargest resident mappings of the game (last round):\n")
    for name, kb in rounds[-1]["game"]["maps"]:
        print("- %s: %.1f MB" % (name, kb / 1024))


if __name__ == "__main__":
    main()
