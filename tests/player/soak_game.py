#!/usr/bin/env python3
"""Game soak: the real game fed random key presses and releases on every screen.

    FERROVOX_GAME_DIR=build/game python3 tests/player/soak_game.py [--minutes 3] [--seed N]

One game folder (a copy of the built one, shipped arenas and data, a one-minute
match) is played for the given time. In the main menu the soak opens the first four
entries in turn (a match, Choose Players, Scores, the manual) and now and then
switches the arena; in each screen it stays 2 to 15 s and then may leave with
ESC; everywhere else it holds and releases random keys of
both players, of the list screens and of name entry, several at once, now and
then ESC. It never sends ESC or "Exit Game" in the menu itself; should the game
still end (ESC that reached the menu just as a screen returned), that run must
have ended cleanly and the game is started again in the same folder.

At the end it asks the game to quit (ESC until the menu shows, then ESC), and
checks: every run ended with exit code 0 and a complete log, players.fvs is
well formed and loads on one more start ("Scoreboard file successfully read."),
and the peak memory of the runs. Exit status 0 when all holds.

Registered in CTest with the label "soak" when configured with -DFERROVOX_SOAK=ON.
"""

import argparse
import os
import random
import re
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (Game, HarnessError, Keys, MENU_ENTRY_COUNT, is_menu_frame,  # noqa: E402
                     menu_selection)

MATCH_KEYS = ["q", "w", "a", "s", "e", "d", "u", "i", "j", "k", "o", "l",
              Keys.PAD7, Keys.PAD8, Keys.PAD9, Keys.PAD4, Keys.PAD5, Keys.PAD6]
SCREEN_KEYS = [Keys.UP, Keys.DOWN, Keys.LEFT, Keys.RIGHT, Keys.PGUP, Keys.PGDN, Keys.HOME,
               Keys.END, Keys.DELETE, Keys.ENTER, Keys.BACKSPACE, Keys.SPACE]
TEXT_KEYS = list("abcdefghijklmnopqrstuvwxyz0123456789") + ["period", "minus", "percent"]
FINISH = re.compile(r"^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \[msg\] 'Ferrovox' log finished$")
# "%u %u %u %-16.16s" with a name's blanks written as dots: 16 characters, padded.
PLAYER_LINE = re.compile(r"^\d+ \d+ \d+ (?=.{16}$)[^ ]+ *$")
ENTRY_NAMES = ["Start Match", "Choose Players", "View Scores", "View Manual"]


class Soak:
    def __init__(self, game, rng, log):
        self.g = game
        self.rng = rng
        self.log = log
        self.held = set()
        self.runs = 0
        self.unasked_exits = 0
        self.presses = 0
        self.opened = {name: 0 for name in ENTRY_NAMES}
        self.arena_steps = 0
        self.peak_kb = 0
        self.target = 0
        self.dwell_until = 0.0
        self.problems = []

    # -- runs

    def start_run(self):
        self.g.start()
        self.g.wait_menu(timeout=60)
        self.runs += 1

    def check_ended_run(self, asked):
        code = self.g.wait_exit(timeout=60)
        lines = self.g.log_lines()
        complete = (len(lines) >= 3 and lines[-2].endswith(" [}ok] GameState shut down.")
                    and FINISH.match(lines[-1]) is not None)
        if code != 0 or not complete:
            self.problems.append("run %d ended with exit code %s, log complete: %s; last lines: %r"
                                 % (self.runs, code, complete, lines[-3:]))
        if not asked:
            self.unasked_exits += 1
        self.held.clear()

    def sample_memory(self):
        try:
            with open("/proc/%d/status" % self.g.pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        self.peak_kb = max(self.peak_kb, int(line.split()[1]))
        except OSError:
            pass

    # -- keys

    def release_all(self):
        if self.held:
            self.g.key_up(*sorted(self.held))
            self.held.clear()

    def menu_step(self, img):
        """Walks to the next of the first four entries in turn and opens it; now and
        then switches the arena."""
        self.release_all()
        sel = menu_selection(img)
        hold = self.rng.uniform(0.05, 0.3)
        if self.rng.random() < 0.15:
            self.g.tap(self.rng.choice([Keys.LEFT, Keys.RIGHT]), hold=hold)
            self.arena_steps += 1
        elif sel is not None and sel != self.target:
            down = (self.target - sel) % MENU_ENTRY_COUNT <= MENU_ENTRY_COUNT // 2
            self.g.tap(Keys.DOWN if down else Keys.UP, hold=hold)
        elif sel == self.target:
            self.g.tap(Keys.ENTER, hold=hold)
            self.opened[ENTRY_NAMES[sel]] += 1
            self.target = (self.target + 1) % 4
            # Stay a while in the screen before ESC may be pressed there.
            self.dwell_until = time.monotonic() + self.rng.uniform(2, 15)
        self.presses += 1
        time.sleep(0.05)

    def screen_step(self):
        r = self.rng.random()
        if self.held and (r < 0.45 or len(self.held) >= 4):
            key = self.rng.choice(sorted(self.held))
            self.g.key_up(key)
            self.held.discard(key)
        elif r < 0.10 and time.monotonic() > self.dwell_until:
            self.release_all()
            self.g.tap(Keys.ESC, hold=self.rng.uniform(0.05, 0.3))
            self.presses += 1
        else:
            pool = self.rng.choice([MATCH_KEYS, MATCH_KEYS, SCREEN_KEYS, TEXT_KEYS])
            key = self.rng.choice(pool)
            if key not in self.held:
                self.g.key_down(key)
                self.held.add(key)
                self.presses += 1
        time.sleep(self.rng.uniform(0.0, 0.25))

    # -- the whole soak

    def run(self, seconds):
        self.start_run()
        deadline = time.monotonic() + seconds
        last_memory = 0.0
        while time.monotonic() < deadline:
            if not self.g.running():
                self.check_ended_run(asked=False)
                self.log("run %d ended without being asked; starting again" % self.runs)
                self.start_run()
                continue
            if time.monotonic() - last_memory > 5:
                self.sample_memory()
                last_memory = time.monotonic()
            try:
                img = self.g.screenshot()
            except HarnessError:
                continue
            if is_menu_frame(img):
                self.menu_step(img)
            else:
                self.screen_step()
        self.quit()

    def quit(self):
        """Asks the game to end as a player would: back to the menu, then ESC."""
        self.release_all()
        self.sample_memory()
        deadline = time.monotonic() + 120
        while self.g.running() and not is_menu_frame(self.g.screenshot()):
            if time.monotonic() > deadline:
                self.problems.append("could not get back to the main menu within 120 s")
                return
            self.g.tap(Keys.ESC, hold=0.3)
            time.sleep(0.7)
        if self.g.running():
            self.g.tap(Keys.ESC, hold=0.3)
        self.check_ended_run(asked=True)

    def check_players_file(self):
        text = self.g.read_file("players.fvs")
        lines = text.splitlines()
        bad = [line for line in lines if not PLAYER_LINE.match(line)]
        if len(lines) < 2 or bad:
            self.problems.append("players.fvs malformed: %d lines, bad: %r" % (len(lines), bad[:3]))
        self.g.start()
        self.g.wait_menu(timeout=60)
        if not any("Scoreboard file successfully read." in line for line in self.g.log_lines()):
            self.problems.append("players.fvs did not load on the next start")
        self.g.tap(Keys.ESC, hold=0.3)
        self.check_ended_run(asked=True)
        return len(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=3.0)
    ap.add_argument("--seed", type=int, default=None)
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else int(time.time())
    rng = random.Random(seed)
    t0 = time.monotonic()

    def log(text):
        print("[%6.1f s] %s" % (time.monotonic() - t0, text), flush=True)

    log("seed %d, %.1f minutes" % (seed, args.minutes))
    # A folder of its own for the long run, apart from the tests' folders.
    tempfile.tempdir = tempfile.mkdtemp(prefix="ferrovox-soak-")
    with Game(time_limit=args.minutes * 60 + 600) as g:
        # A one-minute match, so that matches also end by the clock.
        g.write_file("constants.cfg", "logicFramesPerMatch = 1800\n")
        soak = Soak(g, rng, log)
        soak.run(args.minutes * 60)
        players = soak.check_players_file()
        log("runs %d (ended without being asked: %d), key presses %d, arena steps %d"
            % (soak.runs, soak.unasked_exits, soak.presses, soak.arena_steps))
        log("screens opened: %s" % ", ".join("%s %d" % kv for kv in soak.opened.items()))
        log("players in players.fvs: %d; peak memory (VmHWM) %.1f MB" % (players, soak.peak_kb / 1024))
        for p in soak.problems:
            log("PROBLEM: " + p)
        if soak.problems:
            raise SystemExit(1)
        log("soak passed")
    os.rmdir(tempfile.tempdir)


if __name__ == "__main__":
    main()
