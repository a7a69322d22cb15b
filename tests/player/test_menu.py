"""The main menu as a player sees and drives it, on the real game under Xvfb.

The shipped arenas are replaced by three of our own (data/menu_arenas), each
with a block of rock in a different band of the screen, so a screenshot tells
which one is shown. The game lists maps/ in raw directory order, which is
what os.listdir returns too, so the expected order is read from the folder.
"""

import contextlib
import os
import re
import shutil
import time
import unittest

from harness import (PLAIN, EXIT_GAME, MENU_BOX, MENU_ENTRY_Y, WHITE, YELLOW, Game, HarnessTimeout,
                     Keys, is_menu_frame, menu_selection)

HERE = os.path.dirname(os.path.abspath(__file__))
ARENAS = os.path.join(HERE, "data", "menu_arenas")

BACKGROUND = (162, 81, 24)
# The band of rock that identifies each test arena: rows 4-5, 12-13 and 15-16,
# columns 8-16 (clear of the panels, the menu box and the footer).
BANDS = {
    "alpha.txt": (256, 128, 543, 191),
    "beta.txt": (256, 384, 543, 447),
    "gamma.txt": (256, 480, 543, 543),
}

FINISH_LINE = re.compile(r"^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \[msg\] 'Ferrovox' log finished$")
START_LINE = re.compile(r"^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \[msg\] 'Ferrovox' log started$")


def arena_shown(img):
    """The test arena whose rock band is drawn while the other bands are bare floor, or None."""
    shown = []
    for name, box in BANDS.items():
        x0, y0, x1, y1 = box
        area = (x1 - x0 + 1) * (y1 - y0 + 1)
        floor = img.count(BACKGROUND, box)
        if floor == area:
            continue
        if area - floor < area // 20:  # rock images are partly see-through, but not that much
            return None
        shown.append(name)
    return shown[0] if len(shown) == 1 else None


class MenuCase(unittest.TestCase):
    """Each test runs the game once with the three test arenas: `with self.menu_game():`."""

    @contextlib.contextmanager
    def menu_game(self):
        with Game() as game:
            self.game = game
            game.clear_dir("maps")
            for name in sorted(BANDS):
                shutil.copy(os.path.join(ARENAS, name), game.path("maps"))
            # The game searches the folder the way os.listdir reads it: raw order.
            self.order = [n for n in os.listdir(game.path("maps")) if n.endswith(".txt")]
            self.assertEqual(sorted(self.order), sorted(BANDS))
            game.start()
            yield game.wait_menu()

    def wait_arena(self, name):
        return self.game.wait_screen(lambda im: is_menu_frame(im) and arena_shown(im) == name,
                                     timeout=10, what="the menu over %s" % name)

    def wait_selection(self, index):
        return self.game.wait_screen(lambda im: menu_selection(im) == index, timeout=10,
                                     what="menu entry %d selected" % index)

    def press(self, key, selection=None, arena=None):
        """Presses a cursor key, held until the menu shows the expected change."""
        def shown(im):
            return (is_menu_frame(im) and (selection is None or menu_selection(im) == selection)
                    and (arena is None or arena_shown(im) == arena))
        img = self.game.press_until(key, shown, what="%s: entry %s, arena %s" % (key, selection, arena))
        # One press, one step: nothing more happens after the release.
        time.sleep(0.2)
        self.assertTrue(shown(self.game.screenshot()), "%s acted more than once" % key)
        return img

    def release_quits(self, key):
        self.game.tap(key, hold=0.3)
        self.assertCleanExit()

    def assertStillRunning(self, seconds):
        with self.assertRaises(HarnessTimeout):
            self.game.wait_exit(timeout=seconds)

    def assertCleanExit(self):
        self.assertEqual(self.game.wait_exit(), 0)
        lines = self.game.log_lines()
        self.assertRegex(lines[0], START_LINE)
        self.assertIn("[}ok] GameState started up.", "\n".join(lines))
        self.assertTrue(lines[-2].endswith(" [}ok] GameState shut down."), lines[-3:])
        self.assertRegex(lines[-1], FINISH_LINE)


class FirstFrame(MenuCase):
    def test_menu_box_with_start_game_selected_over_the_first_arena(self):
        with self.menu_game() as img:
            self._check_first_frame(img)

    def _check_first_frame(self, img):
        self.game.screenshot("first-menu")
        self.assertEqual(arena_shown(img), self.order[0])
        x0, y0, x1, y1 = MENU_BOX
        for x in range(x0, x1 + 1):
            self.assertEqual(img.pixel(x, y0), WHITE, "top border at x %d" % x)
            self.assertEqual(img.pixel(x, y1), WHITE, "bottom border at x %d" % x)
        for y in range(y0, y1 + 1):
            self.assertEqual(img.pixel(x0, y), WHITE, "left border at y %d" % y)
            self.assertEqual(img.pixel(x1, y), WHITE, "right border at y %d" % y)
        inside = (x0 + 1, y0 + 1, x1 - 1, y1 - 1)
        yellow_rows = img.rows_with(YELLOW, inside)
        self.assertTrue(yellow_rows, "no yellow entry in the menu box")
        self.assertGreaterEqual(min(yellow_rows), MENU_ENTRY_Y[0])
        self.assertLessEqual(max(yellow_rows), MENU_ENTRY_Y[0] + 7)
        # Title in white, the other entries in black, each on its own line.
        self.assertTrue(img.count(WHITE, (x0 + 1, y0 + 2, x1 - 1, y0 + 9)) > 0, "no title")
        for y in MENU_ENTRY_Y[1:]:
            self.assertTrue(img.count(PLAIN, (x0 + 1, y, x1 - 1, y + 7)) > 0, "no entry at y %d" % y)
        # The box is see-through: grey over part of its pixels, the floor
        # between them; outside it the floor as well.
        self.assertGreater(img.count((128, 128, 128), inside), 0)
        self.assertGreater(img.count(BACKGROUND, inside), 0)
        self.assertEqual(img.pixel(300, 300), BACKGROUND)
        self.assertEqual(img.pixel(500, 300), BACKGROUND)
        self.release_quits(Keys.ESC)


class SwitchArena(MenuCase):
    def test_right_and_left_step_through_the_arenas_with_wrap_around(self):
        with self.menu_game():
            self.wait_arena(self.order[0])
            steps = [(Keys.RIGHT, 1), (Keys.RIGHT, 2), (Keys.RIGHT, 0), (Keys.LEFT, 2),
                     (Keys.LEFT, 1), (Keys.LEFT, 0)]
            for key, index in steps:
                # The selection stays on "Start Game" while the arena changes.
                self.press(key, selection=0, arena=self.order[index])
            self.release_quits(Keys.ESC)


class Selection(MenuCase):
    def test_up_from_start_game_selects_exit_game_and_enter_ends_the_program(self):
        with self.menu_game():
            img = self.press(Keys.UP, selection=EXIT_GAME)
            self.game.screenshot("exit-selected")
            yellow_rows = img.rows_with(YELLOW, (MENU_BOX[0] + 1, MENU_BOX[1] + 1, MENU_BOX[2] - 1,
                                                 MENU_BOX[3] - 1))
            self.assertGreaterEqual(min(yellow_rows), MENU_ENTRY_Y[EXIT_GAME])
            self.assertLessEqual(max(yellow_rows), MENU_ENTRY_Y[EXIT_GAME] + 7)
            self.release_quits(Keys.ENTER)

    def test_selection_wraps_and_moves_once_per_press(self):
        with self.menu_game():
            for key, index in [(Keys.UP, EXIT_GAME), (Keys.DOWN, 0), (Keys.DOWN, 1), (Keys.DOWN, 2),
                               (Keys.UP, 1), (Keys.UP, 0)]:
                self.press(key, selection=index)
            # A held key acts once, however long it is held (the display's
            # auto-repeat starts after 660 ms).
            self.game.key_down(Keys.DOWN)
            try:
                self.wait_selection(1)
                time.sleep(1.2)
                self.assertEqual(menu_selection(self.game.screenshot()), 1)
            finally:
                self.game.key_up(Keys.DOWN)
            self.assertEqual(menu_selection(self.game.screenshot()), 1)
            self.release_quits(Keys.ESC)


class Quitting(MenuCase):
    def test_enter_on_exit_game_acts_when_released(self):
        with self.menu_game():
            self.press(Keys.UP, selection=EXIT_GAME)
            self.game.key_down(Keys.ENTER)
            try:
                self.assertStillRunning(0.6)
            finally:
                self.game.key_up(Keys.ENTER)
            self.assertCleanExit()

    def test_released_esc_ends_the_program_and_held_esc_does_not(self):
        with self.menu_game():
            self.game.key_down(Keys.ESC)
            try:
                self.assertStillRunning(0.6)
                self.assertTrue(is_menu_frame(self.game.screenshot()))
            finally:
                self.game.key_up(Keys.ESC)
            self.assertCleanExit()

    def test_closing_the_window_ends_the_program(self):
        with self.menu_game():
            self.game.close_window()
            self.assertCleanExit()


class ArenaFallback(MenuCase):
    """No usable arena file: the menu runs over the built-in empty arena."""

    GREEN_START = (176, 336)
    RED_START = (656, 336)

    def assertBuiltInArena(self, img):
        for box in BANDS.values():
            x0, y0, x1, y1 = box
            self.assertEqual(img.count(BACKGROUND, box), (x1 - x0 + 1) * (y1 - y0 + 1))
        # Both tanks on the built-in start cells, nothing where the test arenas put them.
        for x, y in (self.GREEN_START, self.RED_START):
            area = (x - 16, y - 16, x + 15, y + 15)
            self.assertGreater(32 * 32 - img.count(BACKGROUND, area), 200, "no tank at %d, %d" % (x, y))
        for x, y in ((80, 336), (720, 336)):
            self.assertEqual(img.count(BACKGROUND, (x - 16, y - 16, x + 15, y + 15)), 32 * 32)

    def run_with_maps(self, setup):
        with Game() as game:
            self.game = game
            game.clear_dir("maps")
            setup(game)
            game.start()
            img = game.wait_menu()
            self.assertBuiltInArena(img)
            for key in (Keys.RIGHT, Keys.LEFT):
                game.tap(key, hold=0.2)
                time.sleep(0.3)
                img = game.wait_screen(is_menu_frame, what="the menu after %s" % key)
                self.assertBuiltInArena(img)
            self.release_quits(Keys.ESC)

    def test_empty_maps_folder(self):
        self.run_with_maps(lambda g: None)

    def test_only_a_folder_named_like_an_arena(self):
        self.run_with_maps(lambda g: os.makedirs(g.path("maps/folder.txt")))

    def test_only_files_that_are_no_arenas(self):
        def setup(g):
            g.write_file("maps/empty.txt", "")
            g.write_file("maps/noheader.txt", "." * 25 + "\n")
            g.write_file("maps/short.txt", "#ferrovoxmap\n" + ("B" * 25 + "\n") * 5)
        self.run_with_maps(setup)


class OtherScreens(MenuCase):
    def open_entry(self, index):
        """Walks down to the entry and opens it with ENTER: held, nothing happens; released, it opens."""
        for i in range(1, index + 1):
            self.press(Keys.DOWN, selection=i)
        self.game.key_down(Keys.ENTER)
        try:
            time.sleep(0.6)
            self.assertEqual(menu_selection(self.game.screenshot()), index,
                             "the entry opened while ENTER was still held")
        finally:
            self.game.key_up(Keys.ENTER)
        return self.game.wait_screen(lambda im: not is_menu_frame(im), timeout=10,
                                     what="the screen of entry %d" % index)

    def test_back_from_a_screen_keeps_the_selection_and_its_esc_does_not_quit(self):
        for index in (2, 3):  # View Scores, View Manual
            with self.subTest(entry=index), self.menu_game():
                self.open_entry(index)
                self.game.tap(Keys.ESC, hold=0.3)
                img = self.game.wait_screen(is_menu_frame, timeout=10, what="the menu again")
                self.assertEqual(menu_selection(img), index)
                self.assertStillRunning(1.0)
                self.release_quits(Keys.ESC)

    def test_closing_the_window_in_a_screen_ends_the_program(self):
        with self.menu_game():
            self.open_entry(3)
            self.game.close_window()
            self.assertCleanExit()


if __name__ == "__main__":
    unittest.main()
