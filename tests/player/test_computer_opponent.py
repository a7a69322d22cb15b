"""A computer opponent as a player alone meets it: the real game under Xvfb.

- A new players file is exactly what it always was: the computer opponents
  add no line to it before they have played.
- On Choose Players the computer opponents are the rows after the people;
  RIGHT on "CPU Ace" gives it the red tank, and the main menu's red panel
  names it.
- In the match no red key is pressed, yet the red tank leaves its start cell
  (a wall of solid rock blocks the straight line, so it must drive) and fires:
  the green tank, never touched, is destroyed and the end box names the
  computer as the winner.
- players.fvs then counts the result under the computer's name.
- CPU Master, the row after CPU Ace in the computers' colour, takes the red
  tank the same way and beats a green tank whose player keeps its gun
  turning (Q pressed once latches the turn): the end box names it and
  players.fvs counts its win and the person's loss.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import BLACK, LILAC, PLAIN, Game, Keys, WHITE, is_menu_frame, leave_results  # noqa: E402
from pcx import commonest_colours, screen_colour  # noqa: E402
from test_match import (constants, players, read_text, shows_text, clock_of,  # noqa: E402
                        NO_DEVICE_ASOUNDRC)

# The bytes the game has always written for a new players file.
NEW_PLAYERS_FILE = ("0 0 0 Player.One      \n"
                    "0 0 0 Player.Two      \n")

# Solid rock between the two start cells: the red tank must drive round it.
ARENA = "#ferrovoxmap wall: solid rock between the tanks\n" + "\n".join(
    ["........................."] * 5 +
    ["............B............"] * 3 +
    ["............B............",
     "........X...B...Y........",
     "............B............"] +
    ["............B............"] * 3 +
    ["........................."] * 5) + "\n"

RED_START = (16 * 32 + 16, 9 * 32 + 16)  # centre of the red start cell
# The three commonest red shades of the red tank's hull image, as the screen
# shows them (read from the image the game loads).
RED_HULL = {screen_colour(c) for c in commonest_colours(
    os.path.join(os.environ.get("FERROVOX_GAME_DIR", ""), "gfx", "RTANKB.PCX"), 3,
    lambda rgb: rgb[0] > rgb[1] + 40)}
WIN_LINE = "CPU Ace wins the match (flawless)!"
MASTER_WIN_LINE = "CPU Master wins the match (flawless)!"


def red_pixels_around(img, centre, radius=14):
    x0, y0 = centre
    return sum(1 for y in range(y0 - radius, y0 + radius + 1)
               for x in range(x0 - radius, x0 + radius + 1)
               if img.pixel(x, y) in RED_HULL)


class ComputerOpponent(unittest.TestCase):
    def test_a_computer_drives_red_and_its_result_is_counted(self):
        with Game() as g:
            g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
            g.clear_dir("maps")
            g.write_file("maps/wall.txt", ARENA)
            g.write_file("constants.cfg", constants(damagePerHit="100.000000"))
            g.remove_file("players.fvs")
            g.start()
            g.wait_menu()
            self.assertEqual(g.read_file("players.fvs"), NEW_PLAYERS_FILE)

            # Choose Players: Player One, Player Two, CPU Rookie, CPU Veteran, CPU Ace.
            g.tap(Keys.DOWN)
            g.tap(Keys.ENTER)
            g.wait_screen(lambda im: not is_menu_frame(im), timeout=5, what="Choose Players")
            for _ in range(4):
                g.tap(Keys.DOWN)
            # The highlighted row's white plate takes black ink. RIGHT once the
            # highlight is seen there, as a player presses it (on a busy
            # machine a DOWN and the RIGHT can reach one pass of the screen).
            rows = g.wait_screen(lambda im: shows_text(im, 400, 304, "CPU Ace", BLACK),
                                 timeout=5, what="CPU Ace highlighted")
            g.tap(Keys.RIGHT)
            g.screenshot("choose-players")
            # The computers' rows, in their own colour, after the people.
            for k, name in enumerate(["CPU Rookie", "CPU Veteran"]):
                self.assertTrue(shows_text(rows, 400, 284 + 10 * k, name, LILAC), name)
            g.tap(Keys.ESC)
            menu = g.wait_menu()
            g.screenshot("menu-with-computer")
            # The panels name the players: a person for green, the computer for red.
            self.assertTrue(shows_text(menu, 76, 9, "Player One", WHITE))
            self.assertTrue(shows_text(menu, 800 - 74, 9, "CPU Ace", WHITE))
            # Leaving with only an assignment writes nothing.
            self.assertEqual(g.read_file("players.fvs"), NEW_PLAYERS_FILE)

            g.tap(Keys.UP)
            g.tap(Keys.ENTER)
            start = g.wait_screen(lambda im: clock_of(im) is not None, timeout=10,
                                  what="the match")
            g.screenshot("match-start")
            self.assertGreater(red_pixels_around(start, RED_START), 100)
            self.assertTrue(shows_text(start, 800 - 74, 9, "CPU Ace", WHITE))
            # No key at all from here on: the red tank drives off and fires.
            left = g.wait_screen(lambda im: red_pixels_around(im, RED_START) == 0, timeout=20,
                                 what="the red tank leaving its start cell")
            g.screenshot("red-moved")
            self.assertIsNotNone(clock_of(left))
            end = g.wait_screen(lambda im: shows_text(im, 400, 60, WIN_LINE, WHITE),
                                timeout=60, what="the computer's win")
            g.screenshot("computer-won")
            self.assertEqual(read_text(end, 400, 60, len(WIN_LINE), WHITE), WIN_LINE)
            leave_results(g)
            g.wait_menu(timeout=30)

            table = players(g)
            self.assertEqual(table["CPU Ace"], (1, 1, 1))
            self.assertEqual(table["Player One"], (0, 0, 1))
            self.assertEqual(table["Player Two"], (0, 0, 0))
            self.assertNotIn("CPU Rookie", table)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)

    def test_cpu_master_beats_a_key_driven_tank_and_is_counted(self):
        with Game() as g:
            g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
            g.clear_dir("maps")
            g.write_file("maps/wall.txt", ARENA)
            g.write_file("constants.cfg", constants(damagePerHit="100.000000"))
            g.remove_file("players.fvs")
            g.start()
            g.wait_menu()

            # Choose Players: ... CPU Ace, then CPU Master, the last computer.
            g.tap(Keys.DOWN)
            g.tap(Keys.ENTER)
            g.wait_screen(lambda im: not is_menu_frame(im), timeout=5, what="Choose Players")
            for _ in range(5):
                g.tap(Keys.DOWN)
            g.wait_screen(lambda im: shows_text(im, 400, 314, "CPU Master", BLACK),
                          timeout=5, what="CPU Master highlighted")
            g.tap(Keys.RIGHT)
            # Red's plate leaves Player Two's row (the highlight hides it on
            # CPU Master's): Player Two back in the plain ink.
            rows = g.wait_screen(lambda im: shows_text(im, 400, 274, "Player Two", PLAIN),
                                 timeout=5, what="red given to CPU Master")
            g.screenshot("choose-master")
            self.assertTrue(shows_text(rows, 400, 304, "CPU Ace", LILAC))
            g.tap(Keys.ESC)
            menu = g.wait_menu()
            self.assertTrue(shows_text(menu, 800 - 74, 9, "CPU Master", WHITE))

            g.tap(Keys.UP)
            g.tap(Keys.ENTER)
            g.wait_screen(lambda im: clock_of(im) is not None, timeout=10, what="the match")
            # Green's player latches its gun turning and leaves it so.
            g.tap("q")
            end = g.wait_screen(lambda im: shows_text(im, 400, 60, MASTER_WIN_LINE, WHITE),
                                timeout=90, what="CPU Master's win")
            g.screenshot("master-won")
            self.assertEqual(read_text(end, 400, 60, len(MASTER_WIN_LINE), WHITE), MASTER_WIN_LINE)
            leave_results(g)
            g.wait_menu(timeout=30)

            table = players(g)
            self.assertEqual(table["CPU Master"], (1, 1, 1))
            self.assertEqual(table["Player One"], (0, 0, 1))
            self.assertNotIn("CPU Ace", table)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
