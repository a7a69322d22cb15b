"""Playing alone in one step, as a player meets it (the main menu's Versus
Computer, the entry after Replays):

- From a fresh user folder (no settings.cfg, a new players file) the screen
  lists the four computer opponents with CPU Veteran highlighted and names
  the person who drives the green tank (Player One); the panels behind name
  the person and the highlighted computer.
- DOWN highlights CPU Ace; ENTER starts the match at once: the panels name
  Player One on green and CPU Ace on red; settings.cfg already says
  alone.level = ace. No key is pressed, yet the red tank leaves its start
  cell (a wall of rock blocks the straight line) and destroys the green tank;
  the end box names CPU Ace and players.fvs counts its win and the person's
  loss. The list is back with CPU Ace highlighted; on the main menu the red
  tank's player is still Player Two (the assignment was not touched).
- Another start shows CPU Ace highlighted; UP and ENTER start a match against
  CPU Veteran and settings.cfg keeps the other settings written beside the
  level.
- A settings.cfg that cannot be written (a folder stands in its place) shows
  the save-failure band, and the match starts all the same.
"""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (MENU_VERSUS_COMPUTER, WHITE, YELLOW, Game, Keys, leave_results,  # noqa: E402
                     is_menu_frame, menu_selection)
from test_computer_opponent import (ARENA, NEW_PLAYERS_FILE, RED_START,  # noqa: E402
                                    red_pixels_around)
from test_match import (NO_DEVICE_ASOUNDRC, clock_of, constants, players,  # noqa: E402
                        read_text, shows_text)

# Where the screen draws on the 800x600 picture: a box 400 by 100 pixels
# centred on it, the title 4 pixels below its top, the person's line 20, the
# levels from 40 on, 12 pixels apart, every line from 16 pixels inside the box.
BOX_TOP = 300 - 50
TITLE = "--- VERSUS COMPUTER ---"
LEFT = 400 - 200 + 16
PERSON_Y = BOX_TOP + 20
LEVELS = ["CPU Rookie", "CPU Veteran", "CPU Ace", "CPU Master"]
SAVE_FAILED = "! - error saving your choice to settings.cfg - !"


def level_y(level):
    return BOX_TOP + 40 + 12 * level


def read_left(img, left, top, length, colour):
    return read_text(img, left + length * 4, top, length, colour)


def is_versus(img):
    return shows_text(img, 400, BOX_TOP + 4, TITLE, YELLOW)


def highlighted(img):
    """The level drawn in yellow, or None unless exactly one is."""
    found = [i for i, name in enumerate(LEVELS)
             if read_left(img, LEFT, level_y(i), len(name), YELLOW) == name]
    return found[0] if len(found) == 1 else None


def open_versus(g):
    """From the main menu down to Versus Computer and into it."""
    img = g.wait_menu()
    while menu_selection(img) != MENU_VERSUS_COMPUTER:
        was = menu_selection(img)
        g.tap(Keys.DOWN)
        img = g.wait_screen(lambda im: is_menu_frame(im) and menu_selection(im) != was, 10,
                            what="the next entry")
    g.tap(Keys.ENTER)
    return g.wait_screen(is_versus, 10, what="the Versus Computer screen")


def choose(g, key, level):
    g.tap(key)
    return g.wait_screen(lambda im: is_versus(im) and highlighted(im) == level, 5,
                         what=LEVELS[level] + " highlighted")


def prepare(g):
    g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
    g.clear_dir("maps")
    g.write_file("maps/wall.txt", ARENA)
    g.write_file("constants.cfg", constants(damagePerHit="100.000000"))
    g.remove_file("players.fvs")


def settings(g):
    """settings.cfg as {key: value}."""
    values = {}
    for line in g.read_file("settings.cfg").splitlines():
        if "=" in line and not line.startswith("#"):
            k, v = line.split("=", 1)
            values[k.strip()] = v.strip()
    return values


class VersusComputer(unittest.TestCase):
    def test_a_chosen_computer_is_played_at_once_and_remembered(self):
        with Game() as g:
            prepare(g)
            self.assertFalse(g.exists("settings.cfg"))
            g.start()
            g.wait_menu()
            self.assertEqual(g.read_file("players.fvs"), NEW_PLAYERS_FILE)

            screen = open_versus(g)
            g.screenshot("versus-first")
            self.assertEqual(highlighted(screen), 1)  # CPU Veteran the first time
            person = "You drive the green tank as Player One"
            self.assertEqual(read_left(screen, LEFT, PERSON_Y, len(person), WHITE), person)
            self.assertFalse(g.exists("settings.cfg"))  # looking writes nothing
            # The panels behind name the two who would play.
            self.assertTrue(shows_text(screen, 76, 9, "Player One", WHITE))
            self.assertTrue(shows_text(screen, 800 - 74, 9, "CPU Veteran", WHITE))

            screen = choose(g, Keys.DOWN, 2)
            self.assertTrue(shows_text(screen, 800 - 74, 9, "CPU Ace", WHITE))
            g.tap(Keys.ENTER)
            start = g.wait_screen(lambda im: clock_of(im) is not None, timeout=10,
                                  what="the match")
            g.screenshot("versus-match")
            self.assertEqual(settings(g)["alone.level"], "ace")  # kept at once
            self.assertTrue(shows_text(start, 76, 9, "Player One", WHITE))
            self.assertTrue(shows_text(start, 800 - 74, 9, "CPU Ace", WHITE))
            self.assertGreater(red_pixels_around(start, RED_START), 100)
            # No key from here on: the computer drives round the wall and wins.
            g.wait_screen(lambda im: red_pixels_around(im, RED_START) == 0, timeout=20,
                          what="the red tank leaving its start cell")
            win = "CPU Ace wins the match (flawless)!"
            g.wait_screen(lambda im: shows_text(im, 400, 60, win, WHITE), timeout=60,
                          what="the computer's win")
            leave_results(g)
            back = g.wait_screen(is_versus, 30, what="the list after the match")
            self.assertEqual(highlighted(back), 2)

            table = players(g)
            self.assertEqual(table["CPU Ace"], (1, 1, 1))
            self.assertEqual(table["Player One"], (0, 0, 1))
            self.assertEqual(table["Player Two"], (0, 0, 0))

            g.tap(Keys.ESC)
            menu = g.wait_menu()
            self.assertEqual(menu_selection(menu), MENU_VERSUS_COMPUTER)
            self.assertTrue(shows_text(menu, 76, 9, "Player One", WHITE))
            self.assertTrue(shows_text(menu, 800 - 74, 9, "Player Two", WHITE))
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)

            # Another start: the level played last is highlighted; other
            # settings written beside it survive the next choice.
            g.write_file("settings.cfg", g.read_file("settings.cfg").replace(
                "sound.volume = 100", "sound.volume = 40"))
            g.start()
            screen = open_versus(g)
            g.screenshot("versus-remembered")
            self.assertEqual(highlighted(screen), 2)
            choose(g, Keys.UP, 1)
            g.tap(Keys.ENTER)
            start = g.wait_screen(lambda im: clock_of(im) is not None, timeout=10,
                                  what="the match against CPU Veteran")
            self.assertTrue(shows_text(start, 800 - 74, 9, "CPU Veteran", WHITE))
            kept = settings(g)
            self.assertEqual(kept["alone.level"], "veteran")
            self.assertEqual(kept["sound.volume"], "40")
            time.sleep(0.3)
            g.leave_match()  # ends the match
            back = g.wait_screen(is_versus, 30, what="the list after ESC")
            self.assertEqual(highlighted(back), 1)
            g.tap(Keys.ESC)
            g.wait_menu()
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)

    def test_a_choice_that_cannot_be_saved_shows_the_band_and_the_match_starts(self):
        with Game() as g:
            prepare(g)
            os.makedirs(g.path("settings.cfg"))
            g.start()
            screen = open_versus(g)
            self.assertEqual(highlighted(screen), 1)  # unreadable: the default
            g.tap(Keys.ENTER)
            band = g.wait_screen(lambda im: shows_text(im, 400, 296, SAVE_FAILED, WHITE), 10,
                                 what="the save-failure band")
            g.screenshot("versus-not-saved")
            self.assertIsNone(clock_of(band))
            start = g.wait_screen(lambda im: clock_of(im) is not None, timeout=10,
                                  what="the match after the band")
            self.assertTrue(shows_text(start, 800 - 74, 9, "CPU Veteran", WHITE))
            self.assertTrue(os.path.isdir(g.path("settings.cfg")))
            self.assertIn("settings.cfg cannot be written", g.log_text())
            time.sleep(0.3)
            g.leave_match()
            g.wait_screen(is_versus, 30, what="the list after ESC")
            g.tap(Keys.ESC)
            g.wait_menu()
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
