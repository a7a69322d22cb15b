"""The name entry of Choose Players with the real keyboard: the real game under Xvfb.

- Typing 20 characters keeps the first 15 and the last one; the caret stays on
  the sixteenth place.
- HOME, BACKSPACE at the start, END, DEL and LEFT act on the caret and the
  field as the keys of the key buffer, one per pass.
- ESC released during the entry only cancels it (the screen stays), and the
  first player is highlighted again; UP released cancels it and highlights the
  last player.
- Leaving after cancelled entries writes nothing.
"""

import unittest

from harness import BLACK, PLAIN, WHITE, YELLOW, Game, Keys
from test_players import (CHOOSE_PLAYERS, FONT, GREEN, RED, PlayersCase, centred, is_choose_frame,
                          list_rows, read_text)

FIELD_X, FIELD_Y = 336, 254


def cell(i):
    return (FIELD_X + 8 * i, FIELD_Y, FIELD_X + 8 * i + 7, FIELD_Y + 7)


def caret(img):
    """The one place of the field on a dark plate (its character in yellow,
    every other pixel of its cell black), or None."""
    places = [i for i in range(16)
              if img.count(BLACK, cell(i)) + img.count(YELLOW, cell(i)) == 64]
    return places[0] if len(places) == 1 else None


def field(img):
    """The field's characters: light grey, the one under the caret yellow."""
    at = caret(img)
    return "".join(read_text(img, FIELD_X + 8 * i, FIELD_Y, 1, YELLOW if i == at else PLAIN)
                   for i in range(16))


def entry_shows(text, at):
    def check(img):
        if read_text(img, FIELD_X - 40, FIELD_Y, 5, PLAIN) != "Name:":
            return False
        if caret(img) != at or field(img) != text:
            return False
        return img.count(YELLOW, cell(at)) == len(FONT[text[at]])
    return check


class NameEntry(PlayersCase):
    def test_typing_editing_and_cancelling_the_entry(self):
        original = "0 0 0 Ann\n0 0 0 Bob\n0 0 0 Cid\n"
        with Game() as game:
            self.start(game, original)
            self.open_entry(game, CHOOSE_PLAYERS)
            self.wait(game, lambda im: is_choose_frame(im) and list_rows(
                im, [("Ann", WHITE), ("Bob", RED), ("Cid", None)]), "Choose Players")

            game.tap(Keys.UP)
            self.wait(game, entry_shows(" " * 16, 0), "the empty entry")
            game.type_text("ABCDEFGHIJKLMNOPQRST")
            self.wait(game, entry_shows("ABCDEFGHIJKLMNOT", 15), "twenty characters typed")
            game.screenshot("entry-full")

            steps = [
                (Keys.HOME, "ABCDEFGHIJKLMNOT", 0),
                (Keys.BACKSPACE, " BCDEFGHIJKLMNOT", 0),  # blanks, cannot move further left
                (Keys.END, " BCDEFGHIJKLMNOT", 15),
                (Keys.DELETE, " BCDEFGHIJKLMNO ", 15),  # blanks without moving
                (Keys.LEFT, " BCDEFGHIJKLMNO ", 14),
                (Keys.BACKSPACE, " BCDEFGHIJKLMN  ", 13),
                (Keys.RIGHT, " BCDEFGHIJKLMN  ", 14),
            ]
            for key, text, at in steps:
                game.tap(key)
                self.wait(game, entry_shows(text, at), "%s: %r, caret on %d" % (key, text, at))

            # ESC cancels the entry; the screen stays, the first player highlighted.
            game.tap(Keys.ESC)
            img = self.wait(game, lambda im: centred(im, FIELD_Y, "- register new player -",
                                                     PLAIN), "the entry cancelled by ESC")
            self.assertTrue(is_choose_frame(img))
            self.assertTrue(list_rows(img, [("Ann", WHITE), ("Bob", RED), ("Cid", None)]))

            # A new entry starts empty; UP cancels it onto the last player.
            game.tap(Keys.UP)
            self.wait(game, entry_shows(" " * 16, 0), "a fresh entry")
            game.tap(Keys.UP)
            self.wait(game, lambda im: centred(im, FIELD_Y, "- register new player -", PLAIN)
                      and list_rows(im, [("Ann", GREEN), ("Bob", RED), ("Cid", WHITE)]),
                      "the entry cancelled by UP")

            self.back_to_menu(game)
            self.quit(game)
            self.assertEqual(game.read_file("players.fvs"), original)
            self.assertNotIn("Scoreboard saved", game.log_text())


if __name__ == "__main__":
    unittest.main(verbosity=2)
