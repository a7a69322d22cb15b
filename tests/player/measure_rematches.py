"""A long sitting as a player has it: the real game under its own Xvfb, Versus
Computer, ENTER on the results screen for every rematch, each match played to
its end (the person stands still, the computer drives round the wall and
wins). After every match, on the results screen, the game's resident memory
and its open file descriptors are read from /proc:

    match I rss KB fds N seconds S

Not part of the test run: a measurement tool (docs/reliability.md).

    FERROVOX_GAME_DIR=build/game python3 tests/player/measure_rematches.py --matches 20
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Game, Keys, is_results_frame  # noqa: E402
from test_computer_opponent import ARENA  # noqa: E402
from test_match import NO_DEVICE_ASOUNDRC, clock_of, constants  # noqa: E402
from test_versus_computer import is_versus, open_versus  # noqa: E402


def status(pid):
    rss = 0
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    return rss, len(os.listdir("/proc/%d/fd" % pid))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--matches", type=int, default=20)
    parser.add_argument("--damage", default="100.000000",
                        help="damagePerHit (the default ends each match with one hit)")
    args = parser.parse_args()
    with Game(time_limit=24 * 3600) as g:
        g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
        g.clear_dir("maps")
        g.write_file("maps/wall.txt", ARENA)
        g.write_file("constants.cfg", constants(damagePerHit=args.damage))
        g.remove_file("players.fvs")
        g.start()
        open_versus(g)
        for match in range(1, args.matches + 1):
            began = time.monotonic()
            g.tap(Keys.ENTER)  # the list's choice first, then the results screen's rematch
            g.wait_screen(lambda im: clock_of(im) is not None, timeout=10, what="the match")
            g.wait_screen(is_results_frame, timeout=600, what="the results after the match")
            time.sleep(0.5)
            rss, fds = status(g.pid)
            print("match %d rss %d fds %d seconds %.1f" % (match, rss, fds,
                                                            time.monotonic() - began))
            sys.stdout.flush()
        g.tap(Keys.ESC)  # the results screen, back to the list
        g.wait_screen(is_versus, timeout=10, what="the list")
        g.tap(Keys.ESC)
        g.wait_screen(lambda im: not is_versus(im), timeout=10, what="the menu")
        g.tap(Keys.ESC)
        print("exit code", g.wait_exit())


if __name__ == "__main__":
    main()
