"""The Options screen as a player meets it (main menu, the entry before Exit
Game):

- Green's fire set to SPACE by pressing it: a key of the red tank (O) is
  refused with a message first; controls.cfg says so at once; in the match
  that follows SPACE fires and E no longer does; after a restart the screen
  shows SPACE on green's Fire.
- The effects volume taken down to 0 on the screen: the match after it plays
  silence through ALSA (captured to a WAV file), and settings.cfg keeps it.
- The colour-safe tank colours chosen on the screen change the tanks' pixels
  on the menu's backdrop at once, and settings.cfg keeps the choice.
- The ladder's address typed on its row and spectators turned off: both shown
  on the screen and kept in settings.cfg.
"""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import PLAIN, WHITE, YELLOW, Game, Keys, is_menu_frame, menu_selection  # noqa: E402
from test_controls import fire_key_wins  # noqa: E402
from test_match import (ASOUNDRC, NO_DEVICE_ASOUNDRC, WIN_LINE, play_decisive_match,  # noqa: E402
                        prepare, read_char, read_text, shows_text, sox_stat)
from test_tank_colours import ARENA, CENTRES, tank_pixels  # noqa: E402

# Where the screen draws (an 800x600 picture): the box, 300 pixels high,
# starts under the tanks' panels (row 155), the title 8 pixels below its
# top, the rows 12 pixels apart from 30 below it, the values from 20 pixels
# left of the middle, the message 20 pixels above the box's bottom.
BOX_TOP = 155
TITLE_Y = BOX_TOP + 8
FIRST_ROW_Y = BOX_TOP + 30
ROW_STEP = 12
VALUE_X = 400 - 20
MESSAGE_Y = BOX_TOP + 300 - 20

OPTIONS_ENTRY_UPS = 2  # up from Start Game: Exit Game, then Options
FIRE_ROW = 5
# Rows of the main list below the first, without a pad (its row is neither
# shown nor stepped on).
VOLUME_DOWNS = 6
COLOURS_DOWNS = 9  # after Music and Music volume
LADDER_DOWNS = 11  # after the meeting service
WATCHABLE_DOWNS = 12


def taps(g, key, count=1):
    for _ in range(count):
        g.tap(key)
        time.sleep(0.08)


def shows_title(img, title):
    return shows_text(img, 400, TITLE_Y, title, YELLOW)


def value_text(img, row, length, colour):
    y = FIRST_ROW_Y + ROW_STEP * row
    return "".join(read_char(img, VALUE_X + 8 * i, y, colour) for i in range(length))


def open_options(g):
    g.wait_menu()
    taps(g, Keys.UP, OPTIONS_ENTRY_UPS)
    taps(g, Keys.ENTER)
    return g.wait_screen(lambda im: shows_title(im, "--- OPTIONS ---"), what="the Options screen")


def open_green_keys(g):
    open_options(g)
    taps(g, Keys.ENTER)  # Green tank's keys
    return g.wait_screen(lambda im: shows_title(im, "--- GREEN TANK'S KEYS ---"),
                         what="green's keys")


def wait_message(g, text):
    return g.wait_screen(lambda im: shows_text(im, 400, MESSAGE_Y, text, WHITE),
                         what="the message " + repr(text))


def back_to_menu(g, escapes):
    """ESC out of the screen, then back from Options to Start Game."""
    for _ in range(escapes):
        taps(g, Keys.ESC)
        time.sleep(0.1)
    g.wait_menu()
    taps(g, Keys.DOWN, OPTIONS_ENTRY_UPS)
    return g.wait_screen(lambda im: is_menu_frame(im) and menu_selection(im) == 0,
                         what="Start Game selected")


class SettingKeys(unittest.TestCase):
    def test_green_fire_set_by_a_key_press_is_refused_a_red_key_and_survives(self):
        with Game() as g:
            prepare(g, ["duel.txt"], damagePerHit="100.000000")
            g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
            g.start()
            open_green_keys(g)
            taps(g, Keys.DOWN, FIRE_ROW)
            taps(g, Keys.ENTER)
            wait_message(g, "Press the new key for green's Fire (ESC cancels).")
            # O fires the red tank: refused, still waiting.
            taps(g, "o")
            wait_message(g, "O is a key of the red tank (Fire): press another key (ESC cancels).")
            self.assertIn("green.fire = E\n", g.read_file("controls.cfg"))
            taps(g, Keys.SPACE)
            shot = wait_message(g, "Space set.")
            self.assertEqual(value_text(shot, FIRE_ROW, 5, YELLOW), "Space")  # as read
            # Saved at once, in the file's own format.
            controls = g.read_file("controls.cfg")
            self.assertIn("green.fire = SPACE\n", controls)
            self.assertIn("red.fire = 9_PAD O\n", controls)
            back_to_menu(g, 2)

            # The match: E no longer fires, SPACE does.
            fire_key_wins(self, g, old="e", new=Keys.SPACE)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)

            # Another start: the same keys, as the screen shows them.
            g.start()
            shot = open_green_keys(g)
            self.assertEqual(value_text(shot, FIRE_ROW, 6, PLAIN), "Space ")
            self.assertIn("green.fire = SPACE\n", g.read_file("controls.cfg"))
            back_to_menu(g, 2)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)


class SoundAndColours(unittest.TestCase):
    @unittest.skipUnless(shutil.which("sox"), "sox is needed to measure the capture")
    def test_volume_zero_on_the_screen_gives_a_silent_match(self):
        with Game() as g:
            capture = os.path.join(g.root, "capture.wav")
            g.write_file(os.path.join(g.home, ".asoundrc"), ASOUNDRC % capture)
            prepare(g, ["duel.txt"], damagePerHit="100.000000")
            # The effects alone: the music has its own volume (test_music.py).
            # From 10 %: each step on the screen plays a sample at the new
            # volume, and the one step to 0 % plays it silent.
            g.write_file("settings.cfg", "music.on = 0\nsound.volume = 10\n")
            g.start()
            open_options(g)
            taps(g, Keys.DOWN, VOLUME_DOWNS)
            taps(g, Keys.LEFT, 10)
            g.wait_screen(lambda im: value_text(im, VOLUME_DOWNS, 2, YELLOW) == "0%",
                          what="the volume at 0%")
            self.assertIn("sound.volume = 0\n", g.read_file("settings.cfg"))
            back_to_menu(g, 1)
            shot, _ = play_decisive_match(self, g)
            self.assertEqual(read_text(shot, 400, 60, len(WIN_LINE), WHITE), WIN_LINE)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            stat = sox_stat(capture)
            self.assertGreater(stat.get("Length (seconds)", 0), 1.0, stat)
            # Only the menus' ticks at 10 % before the volume reached 0 (under
            # 0.01); the match at 10 % would peak near 0.05, at 100 % near 0.5.
            self.assertLess(stat.get("Maximum amplitude", 1), 0.02, stat)

    def test_colour_safe_chosen_on_the_screen_changes_the_tanks(self):
        with Game() as g:
            g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
            g.clear_dir("maps")
            g.write_file("maps/apart.txt", ARENA)
            g.start()
            g.wait_menu()
            before = g.screenshot("standard")
            open_options(g)
            taps(g, Keys.DOWN, COLOURS_DOWNS)
            taps(g, Keys.RIGHT)
            g.wait_screen(lambda im: value_text(im, COLOURS_DOWNS, 11, YELLOW) ==
                          "colour-safe", what="colour-safe chosen")
            self.assertIn("tanks.colours = colour-safe\n", g.read_file("settings.cfg"))
            after = back_to_menu(g, 1)
            for tank, centre in CENTRES.items():
                with self.subTest(tank=tank):
                    self.assertNotEqual(tank_pixels(after, centre), tank_pixels(before, centre))
            # The floor is as it was.
            self.assertEqual(after.pixel(100, 100), before.pixel(100, 100))
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)



class LadderRows(unittest.TestCase):
    def test_the_ladders_address_and_spectators_set_on_the_screen_are_kept(self):
        with Game() as g:
            g.start()
            open_options(g)
            taps(g, Keys.DOWN, LADDER_DOWNS)
            g.wait_screen(lambda im: value_text(im, LADDER_DOWNS, 6, YELLOW) == "(none)",
                          what="the Ladder row, no ladder set")
            taps(g, Keys.ENTER)
            g.type_text("ladder.example:27600")
            taps(g, Keys.ENTER)
            address = "ladder.example:27600"
            g.wait_screen(lambda im: value_text(im, LADDER_DOWNS, len(address), YELLOW) == address,
                          what="the ladder's address kept")
            taps(g, Keys.DOWN)
            g.wait_screen(lambda im: value_text(im, WATCHABLE_DOWNS, 2, YELLOW) == "on",
                          what="spectators allowed at first")
            taps(g, Keys.RIGHT)
            g.wait_screen(lambda im: value_text(im, WATCHABLE_DOWNS, 3, YELLOW) == "off",
                          what="spectators turned off")
            saved = g.read_file("settings.cfg")
            self.assertIn("ladder.server = %s\n" % address, saved)
            self.assertIn("ladder.watchable = 0\n", saved)
            g.tap(Keys.ESC)
            g.wait_menu()
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
