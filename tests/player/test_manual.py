"""The manual viewer as the players see it: the real game under Xvfb.

- "View Manual" shows the first page of the readme.txt that comes with the
  game, each line read back from the screen; ESC goes back to the menu.
- A manual of 100 lines (101 with the space line after the last line break)
  pages with PGDN to lines 46-90 and then to 57-101, END and HOME jump to the
  ends; a 300-character line arrives as two lines of 249 and 51, a Windows
  line end is not shown and a percent sign shows as itself.

Texts are read back from the screenshots with the glyphs of Allegro's built-in
font (data/match_font/font8x8.txt). Pixels that are already white in the
menu's backdrop (the panels' lamps) and the box's right border, which long
lines cross, are not counted as ink.
"""

import os
import unittest

from harness import MENU_BOX, WHITE, YELLOW, Game, Keys, is_menu_frame, menu_selection

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_FILE = os.path.join(HERE, "data", "match_font", "font8x8.txt")

MANUAL_BOX = (70, 60, 730, 540)
PAGE = 45
VIEW_MANUAL = 3
VISIBLE_CHARS = (800 - 75) // 8  # characters of a line that fit on the screen
ARENA = "#ferrovoxmap open floor\n" + "".join(
    (".X" + "." * 21 + "Y.\n") if row == 9 else "." * 25 + "\n" for row in range(19))


def load_font(path):
    glyphs = {}
    with open(path) as f:
        lines = [l.rstrip("\n") for l in f if not l.startswith("# ")]
    for i in range(0, len(lines), 9):
        glyphs[chr(int(lines[i]))] = frozenset(
            (x, y) for y, row in enumerate(lines[i + 1:i + 9]) for x, c in enumerate(row)
            if c == "#")
    return glyphs


FONT = load_font(FONT_FILE)


def manual_lines(data):
    """The manual as the game reads it: pieces of at most 249 characters, line ends
    stripped, and a line holding one space when a read meets the end of the file."""
    lines = []
    pos = 0
    while True:
        if pos >= len(data):
            lines.append(" ")
            break
        end = data.find(b"\n", pos, pos + 249)
        piece = data[pos:end + 1] if end >= 0 else data[pos:pos + 249]
        pos += len(piece)
        lines.append(piece.rstrip(b"\r\n\f").decode("latin-1"))
        if pos >= len(data) and not piece.endswith(b"\n") and len(piece) < 249:
            break  # this read met the end of the file
    return lines


class Screen:
    def __init__(self, img, backdrop_white):
        self.img = img
        self.ignore = backdrop_white

    def cell_matches(self, left, top, ch):
        glyph = FONT.get(ch)
        if glyph is None:
            return True  # not a printable character: nothing to compare
        ink = set()
        for y in range(8):
            for x in range(8):
                px, py = left + x, top + y
                if px >= 800:
                    continue
                if self.img.pixel(px, py) == WHITE and (px, py) not in self.ignore:
                    ink.add((x, y))
        expected = {(x, y) for x, y in glyph
                    if left + x < 800 and (left + x, top + y) not in self.ignore}
        return ink == expected

    def shows_line(self, i, text):
        """Page row i shows text from x 75, as far as it fits on the screen; the rest of
        the row up to the box's right edge has no ink."""
        top = 84 + 10 * i
        shown = text[:VISIBLE_CHARS]
        for k, ch in enumerate(shown.ljust(VISIBLE_CHARS)):
            if not self.cell_matches(75 + 8 * k, top, ch):
                return False
        return True

    def shows_page(self, lines, first):
        page = lines[first:first + PAGE]
        if not all(self.shows_line(i, line) for i, line in enumerate(page)):
            return False
        return all(self.shows_line(i, "") for i in range(len(page), PAGE))

    def is_manual_frame(self):
        x0, y0, x1, y1 = MANUAL_BOX
        img = self.img
        corners = all(img.pixel(x, y) == WHITE for x, y in ((x0, y0), (x1, y0), (x0, y1),
                                                            (x1, y1)))
        title = "--- FERROVOX MANUAL ---"
        left = 400 - len(title) * 4
        title_ink = all(
            frozenset((x, y) for y in range(8) for x in range(8)
                      if img.pixel(left + 8 * k + x, 64 + y) == YELLOW) == FONT[ch]
            for k, ch in enumerate(title))
        return corners and title_ink


class ManualCase(unittest.TestCase):
    def start(self, game):
        game.clear_dir("maps")
        game.write_file("maps/open.txt", ARENA)
        game.start()
        menu = game.wait_menu()
        x0, y0, x1, y1 = MANUAL_BOX
        # White in the backdrop inside the manual box, away from the menu's own box.
        self.backdrop_white = {
            (x, y) for y in range(y0 + 1, y1) for x in range(x0 + 1, x1)
            if not (MENU_BOX[0] <= x <= MENU_BOX[2] and MENU_BOX[1] <= y <= MENU_BOX[3])
            and menu.pixel(x, y) == WHITE}
        # Long lines run on over the box's right border.
        self.backdrop_white |= {(x1, y) for y in range(y0, y1 + 1)}

    def open_manual(self, game):
        while True:
            img = game.wait_screen(lambda im: is_menu_frame(im), 10, what="the main menu")
            if menu_selection(img) == VIEW_MANUAL:
                break
            game.tap(Keys.DOWN)
            game.wait_screen(lambda im: menu_selection(im) != menu_selection(img), 10,
                             what="the menu selection to move")
        game.tap(Keys.ENTER)

    def wait_page(self, game, lines, first, what):
        return game.wait_screen(
            lambda im: Screen(im, self.backdrop_white).is_manual_frame()
            and Screen(im, self.backdrop_white).shows_page(lines, first), 10, what=what)

    def leave(self, game):
        game.tap(Keys.ESC)
        game.wait_menu(10)
        game.tap(Keys.ESC)
        self.assertEqual(game.wait_exit(), 0)


class ShippedManual(ManualCase):
    def test_first_page_of_the_games_readme(self):
        with Game() as game:
            lines = manual_lines(game.read_file("readme.txt", binary=True))
            self.start(game)
            self.open_manual(game)
            self.wait_page(game, lines, 0, "the first page of readme.txt")
            game.screenshot("manual-first-page")
            self.leave(game)
            self.assertNotIn("readme.txt", game.log_text())


class ScrollingManual(ManualCase):
    def test_a_hundred_lines_page_with_pgdn_end_and_home(self):
        body = ["line %d of the test manual" % n + " ." * (n % 13) for n in range(1, 101)]
        body[2] = "x" * 249 + "y" * 51           # arrives as two lines
        body[4] = "a windows line end\r"
        body[5] = "100% sure, %s and %d stay"
        body[6] = "page break\f"
        data = ("\n".join(body) + "\n").encode()
        lines = manual_lines(data)
        self.assertEqual(len(lines), 102)         # 100 lines, one split, the space line
        self.assertEqual(lines[2:4], ["x" * 249, "y" * 51])
        with Game() as game:
            game.write_file("readme.txt", data)
            self.start(game)
            self.open_manual(game)
            self.wait_page(game, lines, 0, "lines 1 to 45")
            game.tap(Keys.PGDN)
            img = self.wait_page(game, lines, 45, "lines 46 to 90")
            game.screenshot("manual-pgdn")
            for wrong in (44, 46):
                self.assertFalse(Screen(img, self.backdrop_white).shows_page(lines, wrong))
            game.tap(Keys.PGDN)
            self.wait_page(game, lines, len(lines) - PAGE, "the last page")
            game.tap(Keys.HOME)
            self.wait_page(game, lines, 0, "the first page again")
            game.tap(Keys.END)
            self.wait_page(game, lines, len(lines) - PAGE, "the last page again")
            self.leave(game)


if __name__ == "__main__":
    unittest.main(verbosity=2)
