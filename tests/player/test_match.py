"""A match as the players see it: the real game under Xvfb, real key presses.

- The green tank destroys the red one with one hit (damagePerHit 100 on an
  arena where the tanks face each other across open floor): the end box
  announces a flawless win, the run-out lasts ten seconds, the menu returns
  and players.fvs counts the win, the flawless victory and both games.
- A second match shows 04:59 on its first frame and counts down; ESC held is
  not acted on, its release leaves the match, and nothing is counted.
- An arena without a red start shows the message band and counts nothing.
- A match without a particle store (maxParticles 0) runs on; the window's
  close button ends it and the game, counting nothing.
- Sound: with ALSA's default device pointed at a WAV file the same decisive
  match is heard (the capture is not silent); without a sound device it plays
  the same.

Texts are read back from the screenshots with the glyphs of Allegro's
built-in font (data/match_font/font8x8.txt).
"""

import os
import re
import shutil
import subprocess
import time
import unittest

from harness import Game, Keys, is_menu_frame, is_results_frame, WHITE, BLACK, YELLOW, LIGHT_RED

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
RED = (192, 64, 64)

CONSTANTS_HEADER = (
    "#ferrovox configuration file (editing this may break the game, be careful "
    "(delete this file to have the game create a fresh one))\n")


def constants(**changes):
    values = {
        "preferFullscreen": "0", "preferredColorDepth": "32", "reverseStereo": "0",
        "logicUpdatesPerSecond": "30", "framesPerSecond": "30", "logicFramesPerMatch": "9000",
        "reloadDelay": "45", "maxShots": "100", "maxParticles": "400",
        "heatGainPerShot": "20.000000", "heatGainPerHit": "40.000000",
        "heatFalloff": "0.200000", "damagePerHit": "20.000000", "maxHeat": "100.000000",
        "maxArmor": "100.000000", "maxSpeed": "1.750000", "maxSpeedRubble": "0.900000",
        "acceleration": "0.072500", "shotSpeed": "3.500000", "gunRotationSpeed": "1.800000",
        "bodyRotationSpeed": "1.250000",
    }
    values.update({k: str(v) for k, v in changes.items()})
    return CONSTANTS_HEADER + "".join("%s = %s\n" % kv for kv in values.items())


def load_font(path):
    glyphs = {}
    with open(path) as f:
        lines = [l.rstrip("\n") for l in f if not l.startswith("# ")]
    for i in range(0, len(lines), 9):
        code = int(lines[i])
        glyphs[chr(code)] = tuple(
            (x, y) for y, row in enumerate(lines[i + 1:i + 9]) for x, c in enumerate(row) if c == "#")
    return glyphs


FONT = load_font(os.path.join(DATA, "match_font", "font8x8.txt"))


def read_char(img, left, top, colour):
    """The character whose ink is exactly the pixels of colour in the 8x8 cell."""
    ink = frozenset((x, y) for y in range(8) for x in range(8)
                    if img.pixel(left + x, top + y) == colour)
    for ch, glyph in FONT.items():
        if frozenset(glyph) == ink:
            return ch
    return "?"


def read_text(img, centre_x, top, length, colour):
    """Reads length characters drawn centred on centre_x (Allegro's textout_centre)."""
    left = centre_x - length * 8 // 2
    return "".join(read_char(img, left + 8 * i, top, colour) for i in range(length))


def shows_text(img, centre_x, top, text, colour):
    return read_text(img, centre_x, top, len(text), colour) == text


CLOCK = re.compile(r"^\d\d:\d\d$")


def clock_of(img):
    """The match clock as shown, in whichever of its colours (white, the
    warning's light red), or None."""
    for colour in (WHITE, LIGHT_RED):
        text = read_text(img, 401, 12, 5, colour)
        if CLOCK.match(text):
            return text
    return None


def seconds_of(clock):
    m, s = clock.split(":")
    return int(m) * 60 + int(s)


def players(game):
    """players.fvs as {name: (won, flawless, played)}."""
    table = {}
    for line in game.read_file("players.fvs").splitlines():
        won, flawless, played, name = line.split(None, 3)
        table[name.replace(".", " ").strip()] = (int(won), int(flawless), int(played))
    return table


WIN_LINE = "Player One wins the match (flawless)!"
MATCH_HINT = "(esc twice leaves the match)"
LEAVE_QUESTION = "ESC again leaves: this match counts for nobody"
BOX = (200, 48, 600, 72)


def prepare(game, arenas, **changes):
    game.clear_dir("maps")
    for name in arenas:
        shutil.copy(os.path.join(DATA, "match_arenas", name), game.path("maps/" + name))
    game.write_file("constants.cfg", constants(**changes))
    game.remove_file("players.fvs")


def play_decisive_match(test, game):
    """Starts a match from the menu, green fires until the red tank is gone.
    Returns (screenshot of the end box, seconds from the box to the menu)."""
    game.wait_menu()
    game.tap(Keys.ENTER)
    game.wait_screen(lambda img: clock_of(img) is not None, timeout=10, what="the match")
    game.key_down("e")
    try:
        shot = game.wait_screen(lambda img: shows_text(img, 400, 60, WIN_LINE, WHITE),
                                timeout=30, what="the end-of-match box")
        decided = time.monotonic()
    finally:
        game.key_up("e")
    game.screenshot("end-box")
    game.wait_screen(is_results_frame, timeout=30, what="the results screen")
    runout = time.monotonic() - decided
    game.tap(Keys.ESC)
    game.wait_menu(timeout=30)
    return shot, runout


# ALSA's default device names a card that does not exist: Allegro finds no
# sound device and plays through its silent driver.
NO_DEVICE_ASOUNDRC = """pcm.!default {
    type hw
    card 31
}
"""


class DecisiveMatch(unittest.TestCase):
    def test_win_is_announced_counted_and_a_left_match_counts_nothing(self):
        with Game() as g:
            g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
            prepare(g, ["duel.txt"], damagePerHit="100.000000")
            g.start()
            shot, runout = play_decisive_match(self, g)

            # The box: white border, the result line, no time-up line.
            for x, y in ((BOX[0], BOX[1]), (BOX[2], BOX[3]), (400, BOX[1]), (BOX[0], 60)):
                self.assertEqual(shot.pixel(x, y), WHITE, (x, y))
            self.assertEqual(read_text(shot, 400, 60, len(WIN_LINE), WHITE), WIN_LINE)
            self.assertEqual(shot.count(WHITE, (BOX[0] + 1, 50, BOX[2] - 1, 57)), 0)
            # Nothing of the line outside its 37 characters.
            self.assertEqual(shot.count(WHITE, (BOX[0] + 1, 60, 400 - 37 * 4 - 1, 67)), 0)
            self.assertEqual(shot.count(WHITE, (400 + 37 * 4, 60, BOX[2] - 1, 67)), 0)
            # The clock kept running (under five minutes, not yet blinking).
            self.assertRegex(clock_of(shot), r"^04:\d\d$")
            # Ten seconds of run-out, then the menu.
            self.assertGreater(runout, 8.5)
            self.assertLess(runout, 16.0)

            after_win = g.read_file("players.fvs")
            self.assertEqual(players(g), {"Player One": (1, 1, 1), "Player Two": (0, 0, 1)})

            # Second match: the clock's first frame and its countdown.
            g.tap(Keys.ENTER)
            first = g.wait_screen(lambda img: clock_of(img) is not None, timeout=10,
                                  what="the second match")
            self.assertEqual(clock_of(first), "04:59")
            started = time.monotonic()
            time.sleep(2.6)
            later = g.screenshot("clock-later")
            elapsed = time.monotonic() - started
            shown = seconds_of(clock_of(later))
            self.assertLess(shown, 299)
            self.assertLessEqual(abs((299 - shown) - elapsed), 1.5, (clock_of(later), elapsed))

            # The way out is shown under the clock. ESC held is not acted
            # on; its release asks, and the match goes on; a second ESC
            # leaves it, counted for nobody.
            self.assertTrue(shows_text(g.screenshot(), 400, 26, MATCH_HINT, WHITE))
            g.key_down(Keys.ESC)
            time.sleep(0.6)
            held = g.screenshot("esc-held")
            self.assertIsNotNone(clock_of(held))
            self.assertFalse(is_menu_frame(held))
            g.key_up(Keys.ESC)
            asked = g.wait_screen(lambda img: shows_text(img, 400, 26, LEAVE_QUESTION, YELLOW),
                                  timeout=5, what="the question after one ESC")
            time.sleep(1.2)
            still = g.screenshot("asked")
            self.assertLess(seconds_of(clock_of(still)), seconds_of(clock_of(asked)))
            self.assertFalse(is_menu_frame(still))
            g.tap(Keys.ESC)
            g.wait_menu(timeout=10)
            time.sleep(0.3)
            self.assertEqual(g.read_file("players.fvs"), after_win)

            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            log = g.log_text()
            # Sound was on, through Allegro's silent driver.
            self.assertIn("install_sound() succeeded. Sound enabled.", log)
            self.assertNotIn("is missing at least one tank start position", log)
            self.assertNotIn("not enough memory", log)


class MissingStart(unittest.TestCase):
    def test_arena_without_a_red_start_shows_the_band_and_counts_nothing(self):
        message = "The selected arena is missing start position(s)!"
        with Game() as g:
            prepare(g, ["nostart.txt"])
            g.start()
            g.wait_menu()
            before = g.read_file("players.fvs")
            g.tap(Keys.ENTER)
            band = g.wait_screen(lambda img: shows_text(img, 400, 296, message, WHITE),
                                 timeout=10, what="the message band")
            for y in (285, 290, 310, 315):
                self.assertEqual(band.count(WHITE, (0, y, 799, y)), 800, y)
            self.assertEqual(band.pixel(5, 300), BLACK)
            g.wait_menu(timeout=10)
            line = g.wait_log("is missing at least one tank start position!")
            self.assertIn('the map files"nostart.txt" is missing at least one tank start '
                          'position!', line)
            self.assertIn("!!!", line)
            self.assertEqual(g.read_file("players.fvs"), before)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)


LIGHT_GREEN = (128, 255, 148)
PEACH = (255, 162, 128)
RESULTS_ROW_Y = {"shots fired": 336, "hits": 348}  # the table's rows
COLUMN_END = (464, 624)  # one past the green and the red column


def counts_from_runner(game, reload_delay=45):
    """Each tank's shots fired until the decision and hits taken from the
    other, from the runner's tick lines of the recording just made."""
    sim = subprocess.run(["./ferrovox-sim", "--replay", "replays/last.fvr", "--every", "1"],
                         cwd=game.dir, capture_output=True, text=True, timeout=120)
    shots, hits = [0, 0], [0, 0]
    last = None
    decided = False
    for line in sim.stdout.splitlines():
        if not line.startswith("tick "):
            continue
        f = line.split()
        left = int(f[3])
        tanks = [f[f.index("green") + 1:f.index("green") + 10],
                 f[f.index("red") + 1:f.index("red") + 10]]
        armour = [float(t[7]) for t in tanks]
        reload = [int(t[8]) for t in tanks]
        if last is not None:
            for t in range(2):
                if not decided and reload[t] == reload_delay and last[1][t] != reload_delay:
                    shots[t] += 1
                if armour[t] < last[0][t]:
                    hits[1 - t] += 1
        decided = decided or min(armour) <= 0 or left == 0
        last = (armour, reload)
    return shots, hits


def value_shown(img, tank, row, text):
    colour = (LIGHT_GREEN, PEACH)[tank]
    return shows_text(img, COLUMN_END[tank] - 4 * len(text), RESULTS_ROW_Y[row], text, colour)


class ResultsScreen(unittest.TestCase):
    def test_the_results_count_what_the_runner_counts_and_enter_plays_again(self):
        with Game() as g:
            g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
            prepare(g, ["duel.txt"], damagePerHit="40.000000")
            g.start()
            g.wait_menu()
            g.tap(Keys.ENTER)
            g.wait_screen(lambda img: clock_of(img) is not None, timeout=10, what="the match")
            g.key_down("e")
            try:
                g.wait_screen(lambda img: shows_text(img, 400, 60, WIN_LINE, WHITE),
                              timeout=40, what="the end-of-match box")
            finally:
                g.key_up("e")
            shot = g.wait_screen(is_results_frame, timeout=30, what="the results screen")
            g.screenshot("results")
            shots, hits = counts_from_runner(g)
            self.assertEqual(hits, [3, 0])  # 100 armour, 40 a hit
            self.assertGreaterEqual(shots[0], 3)
            for tank in range(2):
                self.assertTrue(value_shown(shot, tank, "shots fired", str(shots[tank])),
                                (tank, shots))
                self.assertTrue(value_shown(shot, tank, "hits", str(hits[tank])), (tank, hits))
            sitting = "this sitting: Player One 1 - 0 Player Two"
            self.assertTrue(shows_text(shot, 400, 396, sitting, WHITE))
            self.assertTrue(shows_text(shot, 400, 276, "Player One wins: the red tank is "
                                       "destroyed", WHITE))

            # ENTER: the same match again, on the same arena with the same players.
            g.tap(Keys.ENTER)
            again = g.wait_screen(lambda img: clock_of(img) in ("05:00", "04:59"), timeout=10,
                                  what="the match played again")
            self.assertTrue(shows_text(again, 76, 9, "Player One", WHITE))
            self.assertTrue(shows_text(again, 800 - 74, 9, "Player Two", WHITE))
            g.leave_match()
            g.wait_menu(timeout=10)
            self.assertEqual(players(g)["Player One"], (1, 1, 1))
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)


class LeftByTheCloseButton(unittest.TestCase):
    def test_close_during_a_match_without_particles_ends_the_game_and_counts_nothing(self):
        with Game() as g:
            prepare(g, ["duel.txt"], maxParticles="0")
            g.start()
            g.wait_menu()
            before = g.read_file("players.fvs")
            g.tap(Keys.ENTER)
            first = g.wait_screen(lambda img: clock_of(img) is not None, timeout=10,
                                  what="the match")
            line = g.wait_log("not enough memory for particles")
            self.assertIn("not enough memory for particles, try reducing maxParticles in "
                          "'constants.cfg'", line)
            # The match runs on without particles.
            g.hold("e", 1.5)
            time.sleep(1.2)
            later = g.screenshot("no-particles")
            self.assertLess(seconds_of(clock_of(later)), seconds_of(clock_of(first)))
            g.close_window()
            self.assertEqual(g.wait_exit(), 0)
            self.assertEqual(g.read_file("players.fvs"), before)
            self.assertIn("GameState shut down.", g.log_text())


ASOUNDRC = """pcm.!default {
    type plug
    slave {
        pcm "capture"
        format S16_LE
    }
}
pcm.capture {
    type file
    slave.pcm "null"
    file "%s"
    format "wav"
}
"""


def sox_stat(path):
    out = subprocess.run(["sox", "--ignore-length", path, "-n", "stat"],
                         capture_output=True, text=True, timeout=60)
    values = {}
    for line in out.stderr.splitlines():
        if ":" in line:
            key, _, value = line.partition(":")
            try:
                values[key.strip()] = float(value.split()[0])
            except (ValueError, IndexError):
                pass
    return values


class MatchSound(unittest.TestCase):
    @unittest.skipUnless(shutil.which("sox"), "sox is needed to measure the capture")
    def test_firing_is_heard_through_alsa(self):
        with Game() as g:
            capture = os.path.join(g.root, "capture.wav")
            g.write_file(os.path.join(g.home, ".asoundrc"), ASOUNDRC % capture)
            prepare(g, ["duel.txt"], damagePerHit="100.000000")
            g.start()
            shot, _ = play_decisive_match(self, g)
            self.assertEqual(read_text(shot, 400, 60, len(WIN_LINE), WHITE), WIN_LINE)
            self.assertEqual(players(g), {"Player One": (1, 1, 1), "Player Two": (0, 0, 1)})
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            self.assertIn("install_sound() succeeded. Sound enabled.", g.log_text())
            self.assertIn("sample resources successfully loaded.", g.log_text())
            self.assertTrue(os.path.exists(capture))
            stat = sox_stat(capture)
            self.assertGreater(stat.get("Length (seconds)", 0), 1.0, stat)
            self.assertGreater(stat.get("Maximum amplitude", 0), 0.05, stat)
            self.assertGreater(stat.get("RMS     amplitude", 0), 0.001, stat)


if __name__ == "__main__":
    unittest.main()
