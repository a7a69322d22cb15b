"""The arena chosen on the main menu is the one shown after a restart, kept
in settings.cfg (arena = FILE)."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Game, Keys, is_menu_frame  # noqa: E402
from test_match import DATA, prepare  # noqa: E402

ARENA_AREA = (0, 160, 799, 540)  # below the panels, above the footer: the arena shows


def rock_cells(img):
    """The 32-pixel cells of rows 5 to 15 that show rock: a cell image may be
    drawn mirrored (at random, at each load), so cells are compared, not pixels."""
    ground = img.pixel(0, 300)
    cells = set()
    for row in range(5, 16):
        for col in range(25):
            box = (32 * col, 32 * row, 32 * col + 31, 32 * row + 31)
            if 32 * 32 - img.count(ground, box) > 200:
                cells.add((row, col))
    return cells


class ArenaKept(unittest.TestCase):
    def test_the_arena_chosen_is_the_one_shown_after_a_restart(self):
        with Game() as g:
            prepare(g, ["duel.txt"])
            # A second arena: the duel's with a wall of bedrock across its middle.
            with open(os.path.join(DATA, "match_arenas", "duel.txt")) as f:
                rows = f.read().splitlines()
            rows[5] = "BBBBBBBBBBBBBBBBBBBBBBBBB"
            g.write_file("maps/walled.txt", "\n".join(rows) + "\n")
            g.start()
            first = g.wait_menu()
            g.tap(Keys.RIGHT)
            chosen = g.wait_screen(lambda im: is_menu_frame(im) and
                                   not im.crop(ARENA_AREA).same(first.crop(ARENA_AREA)),
                                   timeout=10, what="the next arena")
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            settings = g.read_file("settings.cfg")
            self.assertRegex(settings, r"(?m)^arena = (duel|walled)\.txt$")
            g.start()
            again = g.wait_menu()
            self.assertEqual(rock_cells(again), rock_cells(chosen))
            self.assertNotEqual(rock_cells(again), rock_cells(first))
            self.assertNotIn("[!!!]", g.log_text())
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
