"""The manual viewer when readme.txt is missing, empty or not a file: the real
game under Xvfb, the file changed between visits (it is read afresh each time).

- No readme.txt: "View Manual" logs the read error and the main menu stays;
  nothing is drawn over it.
- A folder where readme.txt belongs: it is not a regular file, so it is not
  opened at all: the read error is logged with the reason and the main menu
  stays.
- An empty readme.txt: the page shows the one line holding a space, so the box
  is empty, and ESC goes back to the menu.
"""

import os
import re
import time
import unittest

from harness import Game, Keys, is_menu_frame, menu_selection
from test_manual import ManualCase, Screen

OPEN_ERROR = re.compile(r' \[!!!\] error reading "readme\.txt"!$')
NO_LINES_ERROR = re.compile(r' \[!!!\] error reading "readme\.txt" \(no lines\?\)!$')


class MissingAndEmptyManual(ManualCase):
    def count(self, game, pattern):
        return len([l for l in game.log_lines() if pattern.search(l)])

    def assert_menu_stays(self, game):
        """The menu keeps its picture: no manual frame appears in the next half second."""
        until = time.time() + 0.5
        while time.time() < until:
            img = game.screenshot()
            self.assertTrue(is_menu_frame(img))
            self.assertFalse(Screen(img, self.backdrop_white).is_manual_frame())
            self.assertEqual(menu_selection(img), 3)

    def test_missing_folder_and_empty_manuals(self):
        with Game() as game:
            game.remove_file("readme.txt")
            self.start(game)

            self.open_manual(game)
            game.wait_log(OPEN_ERROR)
            self.assert_menu_stays(game)
            self.assertEqual(self.count(game, NO_LINES_ERROR), 0)

            os.mkdir(game.path("readme.txt"))
            game.tap(Keys.ENTER)
            game.wait_log('"readme.txt": it is a folder, not a regular file')
            self.assert_menu_stays(game)
            self.assertEqual(self.count(game, OPEN_ERROR), 2)

            game.remove_file("readme.txt")
            game.write_file("readme.txt", b"")
            game.tap(Keys.ENTER)
            self.wait_page(game, [" "], 0, "a page with one space line")
            self.leave(game)
            self.assertEqual(self.count(game, OPEN_ERROR), 2)
            self.assertEqual(self.count(game, NO_LINES_ERROR), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
