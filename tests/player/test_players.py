"""The players' screens as the players see them: the real game under Xvfb.

- Choose Players: a name typed into the entry is registered, listed, and
  written to players.fvs when the screen is left; ESC goes back to the menu.
- Choose Players: DEL asks first (any key but ENTER keeps the player); ENTER
  removes the highlighted player (the red tank's), the highlight stays on its
  row, the red tank passes to the next free player, and players.fvs loses the
  line.
- Choose Players: leaving after LEFT and RIGHT alone leaves players.fvs as it
  was, byte for byte.
- View Scores: the players ranked (a flawless victory weighs three), ten
  positions from the top, PGDN scrolls nine on; ESC goes back to the menu.
- View Scores with players.fvs deleted or broken meanwhile: the error band
  shows, the players stay in memory, and the next save writes all of them.
- A players file that cannot be read at start is kept as a backup that never
  replaces an older one (players.fvs.bak.1 beside players.fvs.bak) before the
  default players replace it; the log names the bad line and a notice tells
  the players.

Texts are read back from the screenshots with the glyphs of Allegro's built-in
font (data/match_font/font8x8.txt).
"""

import os
import re
import unittest

from harness import (BLACK, PLAIN, WHITE, YELLOW, Game, Keys, is_menu_frame, menu_selection,
                     wait_until)

HERE = os.path.dirname(os.path.abspath(__file__))
FONT_FILE = os.path.join(HERE, "data", "match_font", "font8x8.txt")

GREEN = (32, 192, 32)
RED = (192, 64, 64)
SAFE_GREEN = (110, 175, 108)  # the colour-safe tanks' colours
SAFE_RED = (78, 18, 13)

# Open floor, the tanks at the left and right edges, clear of every box.
ARENA = "#ferrovoxmap open floor\n" + "".join(
    (".X" + "." * 21 + "Y.\n") if row == 9 else "." * 25 + "\n" for row in range(19))

CHOOSE_BOX = (240, 230, 560, 370)
SCORES_BOX = (80, 230, 720, 370)
BAND = (0, 285, 799, 315)
SCORES_HEADER = "Rank   Name                Score     Won   Flawless    Played"
CHOOSE_PLAYERS, VIEW_SCORES = 1, 2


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


def read_text(img, left, top, length, colour):
    """The characters whose ink is exactly the pixels of colour in each 8x8 cell."""
    text = ""
    for i in range(length):
        ink = frozenset((x, y) for y in range(8) for x in range(8)
                        if img.pixel(left + 8 * i + x, top + y) == colour)
        text += next((ch for ch, glyph in FONT.items() if glyph == ink), "?")
    return text


def centred(img, top, text, colour, centre_x=400):
    return read_text(img, centre_x - len(text) * 8 // 2, top, len(text), colour) == text


def outlined(img, box):
    x0, y0, x1, y1 = box
    return all(img.pixel(x, y) == WHITE for x, y in (
        (x0, y0), (x1, y0), (x0, y1), (x1, y1), ((x0 + x1) // 2, y0), ((x0 + x1) // 2, y1),
        (x0, (y0 + y1) // 2), (x1, (y0 + y1) // 2)))


def is_choose_frame(img):
    return outlined(img, CHOOSE_BOX) and centred(img, 234, "--- CHOOSE PLAYERS ---", YELLOW)


def is_scores_frame(img):
    return (outlined(img, SCORES_BOX) and centred(img, 234, "--- SCORES ---", YELLOW)
            and centred(img, 254, SCORES_HEADER, YELLOW))


def shows_band(img, text):
    return (img.count(BLACK, (0, 291, 799, 309)) > 700 * 15
            and centred(img, 296, text, WHITE))


def list_row(img, k, name, background, ink=None):
    """Row k of the Choose Players list shows name in ink on the background
    colour (None: no plate). By default the ink the text rule chooses: light
    grey over the see-through box, black on the plates where black reads
    (at least 4.5 : 1), white on the red tank's plates (black on them reads
    only 4.0 : 1, and less on the colour-safe red)."""
    top = 264 + 10 * k
    left = 400 - len(name) * 4
    if ink is None:
        ink = PLAIN if background is None else WHITE if background in (RED, SAFE_RED) else BLACK
    if not centred(img, top, name, ink):
        return False
    if background is None:
        return img.count(GREEN, (left, top, left + 8 * len(name) - 1, top + 7)) == 0 and \
            img.count(WHITE, (left, top, left + 8 * len(name) - 1, top + 7)) == 0
    ink = sum(len(FONT[c]) for c in name)
    return img.count(background, (left, top, left + 8 * len(name) - 1, top + 7)) == \
        64 * len(name) - ink


def list_rows(img, rows):
    """rows: (name, background) from the top of the list; the row below stays empty."""
    if not all(list_row(img, k, n, b) for k, (n, b) in enumerate(rows)):
        return False
    below = 264 + 10 * len(rows)
    return len(rows) == 10 or img.count(PLAIN, (241, below, 559, below + 7)) == 0


def score_row(position, name, won, flawless, played):
    # The score (won + 2 x flawless) and the counters end under their titles.
    return "%4i.  %-18s%7i%8i%11i%10i" % (position, name, won + 2 * flawless, won, flawless,
                                          played)


def players_file(game):
    """players.fvs as [(name, won, flawless, played)] in file order."""
    table = []
    for line in game.read_file("players.fvs").splitlines():
        won, flawless, played, name = line.split(None, 3)
        table.append((name.replace(".", " ").rstrip(" "), int(won), int(flawless), int(played)))
    return table


class PlayersCase(unittest.TestCase):
    def start(self, game, players_text):
        game.clear_dir("maps")
        game.write_file("maps/open.txt", ARENA)
        game.write_file("players.fvs", players_text)
        game.start()
        game.wait_menu()

    def open_entry(self, game, index):
        while True:
            img = game.wait_screen(lambda im: menu_selection(im) is not None and is_menu_frame(im),
                                   10, what="the main menu")
            if menu_selection(img) == index:
                break
            game.tap(Keys.DOWN)
            game.wait_screen(lambda im: menu_selection(im) != menu_selection(img), 10,
                             what="the menu selection to move")
        game.tap(Keys.ENTER)

    def wait(self, game, predicate, what):
        return game.wait_screen(predicate, 10, what=what)

    def back_to_menu(self, game):
        game.tap(Keys.ESC)
        return game.wait_menu(10)

    def quit(self, game):
        game.tap(Keys.ESC)
        self.assertEqual(game.wait_exit(), 0)


class ChoosePlayers(PlayersCase):
    def test_a_typed_name_is_registered_and_saved_when_the_screen_is_left(self):
        with Game() as game:
            self.start(game, "5 1 6 Ann\n2 0 3 Bob\n0 0 1 Cid\n")
            self.open_entry(game, CHOOSE_PLAYERS)
            # Green has Ann (highlighted: white wins), red has Bob.
            img = self.wait(game, lambda im: is_choose_frame(im) and list_rows(
                im, [("Ann", WHITE), ("Bob", RED), ("Cid", None)]), "Choose Players")
            self.assertTrue(centred(img, 254, "- register new player -", PLAIN))
            game.screenshot("choose-players")

            game.tap(Keys.UP)  # from the first player up onto the register row
            img = self.wait(game, lambda im: read_text(im, 296, 254, 5, PLAIN) == "Name:",
                            "the name entry")
            # The caret, empty: its cell all dark plate.
            self.assertEqual(img.count(BLACK, (336, 254, 343, 261)), 64)
            # During the entry no row is highlighted: Ann shows green.
            self.assertTrue(list_rows(img, [("Ann", GREEN), ("Bob", RED), ("Cid", None)]))

            game.type_text("Zora Q%s")
            img = self.wait(game, lambda im: read_text(im, 336, 254, 8, PLAIN) == "Zora Q%s",
                            "the typed name")
            game.screenshot("name-typed")
            caret = 336 + 8 * 8
            self.assertEqual(img.count(BLACK, (caret, 254, caret + 7, 261)), 64)

            game.tap(Keys.ENTER)
            self.wait(game, lambda im: centred(im, 254, "- register new player -", PLAIN)
                      and list_rows(im, [("Ann", WHITE), ("Bob", RED), ("Cid", None),
                                         ("Zora Q%s", None)]), "the new player listed")
            self.assertFalse(any(p[0] == "Zora Q%s" for p in players_file(game)))

            self.back_to_menu(game)
            game.wait_log('Scoreboard saved to "players.fvs" after changes.')
            self.assertEqual(players_file(game), [("Ann", 5, 1, 6), ("Bob", 2, 0, 3),
                                                  ("Cid", 0, 0, 1), ("Zora Q%s", 0, 0, 0)])
            self.assertIn("0 0 0 Zora.Q%s        \n", game.read_file("players.fvs"))
            self.quit(game)

    def test_colour_safe_tanks_rows_follow_with_white_ink_on_the_dark_red(self):
        with Game() as game:
            game.write_file("settings.cfg", "tanks.colours = colour-safe\n")
            self.start(game, "5 1 6 Ann\n2 0 3 Bob\n0 0 1 Cid\n")
            self.open_entry(game, CHOOSE_PLAYERS)
            # Bob, red's player, on the colour-safe red in white (black would
            # not read there); Ann highlighted in white as always.
            self.wait(game, lambda im: is_choose_frame(im) and list_row(im, 0, "Ann", WHITE)
                      and list_row(im, 1, "Bob", SAFE_RED, ink=WHITE)
                      and list_row(im, 2, "Cid", None), "Choose Players in colour-safe colours")
            game.tap(Keys.UP)  # onto the register row: Ann shows green's row, in black
            img = self.wait(game, lambda im: list_row(im, 0, "Ann", SAFE_GREEN),
                            "green's row in the colour-safe green")
            game.screenshot("choose-players-colour-safe")
            self.assertEqual(img.count(RED, CHOOSE_BOX), 0)
            self.assertEqual(img.count(GREEN, CHOOSE_BOX), 0)

    def test_del_removes_the_red_tanks_player_and_red_passes_on(self):
        with Game() as game:
            self.start(game, "1 0 1 Ann\n1 0 1 Bob\n1 0 1 Cid\n1 0 1 Dan\n")
            self.open_entry(game, CHOOSE_PLAYERS)
            self.wait(game, lambda im: is_choose_frame(im) and list_rows(
                im, [("Ann", WHITE), ("Bob", RED), ("Cid", None), ("Dan", None)]),
                "Choose Players")
            game.tap(Keys.DOWN)
            self.wait(game, lambda im: list_rows(
                im, [("Ann", GREEN), ("Bob", WHITE), ("Cid", None), ("Dan", None)]),
                "Bob highlighted")
            question = "remove Bob? ENTER = yes, any other key = no"
            game.tap(Keys.DELETE)
            self.wait(game, lambda im: shows_band(im, question), "the removal question")
            game.screenshot("removal-question")
            # Any key but ENTER keeps the player: DEL again, then a letter.
            for answer in (Keys.DELETE, Keys.X):
                game.tap(answer)
                self.wait(game, lambda im: not shows_band(im, question) and list_rows(
                    im, [("Ann", GREEN), ("Bob", WHITE), ("Cid", None), ("Dan", None)]),
                    "Bob kept after %s" % answer)
                game.tap(Keys.DELETE)
                self.wait(game, lambda im: shows_band(im, question), "the question again")
            game.tap(Keys.ENTER)
            # Ann keeps green; red goes to the first player that is not green;
            # the highlight stays on its row, now Cid's.
            self.wait(game, lambda im: not shows_band(im, question) and list_rows(
                im, [("Ann", GREEN), ("Cid", WHITE), ("Dan", None)]), "Bob removed")
            game.screenshot("player-removed")
            self.back_to_menu(game)
            game.wait_log('Scoreboard saved to "players.fvs" after changes.')
            self.assertEqual(players_file(game), [("Ann", 1, 0, 1), ("Cid", 1, 0, 1),
                                                  ("Dan", 1, 0, 1)])
            # The panels name the tanks' players: green Ann, red Cid.
            img = game.screenshot()
            self.assertTrue(centred(img, 9, "Ann", WHITE, centre_x=76))
            self.assertTrue(centred(img, 9, "Cid", WHITE, centre_x=800 - 74))
            self.quit(game)

    def test_leaving_after_assigning_only_writes_nothing(self):
        original = "0 0 0 Ann\n0 0 0 Bob\n0 0 0 Cid\n"
        with Game() as game:
            self.start(game, original)
            self.open_entry(game, CHOOSE_PLAYERS)
            self.wait(game, is_choose_frame, "Choose Players")
            game.tap(Keys.DOWN)
            self.wait(game, lambda im: list_rows(
                im, [("Ann", GREEN), ("Bob", WHITE), ("Cid", None)]), "Bob highlighted")
            game.tap(Keys.DOWN)
            self.wait(game, lambda im: list_rows(
                im, [("Ann", GREEN), ("Bob", RED), ("Cid", WHITE)]), "Cid highlighted")
            game.tap(Keys.LEFT)  # Cid drives the green tank
            self.wait(game, lambda im: list_rows(
                im, [("Ann", None), ("Bob", RED), ("Cid", WHITE)]), "Cid assigned to green")
            game.tap(Keys.UP)
            self.wait(game, lambda im: list_rows(
                im, [("Ann", None), ("Bob", WHITE), ("Cid", GREEN)]), "Bob highlighted")
            game.tap(Keys.LEFT)  # Bob is red's: the tanks swap
            self.wait(game, lambda im: list_rows(
                im, [("Ann", None), ("Bob", WHITE), ("Cid", RED)]), "the tanks swapped")
            self.back_to_menu(game)
            self.quit(game)
            self.assertEqual(game.read_file("players.fvs"), original)
            self.assertNotIn("Scoreboard saved", game.log_text())


# Twelve players; rank scores (won + 2 x flawless) put them in this order.
RANKED = [
    ("Flawless", 1, 1, 1),   # 3
    ("Anna", 2, 0, 2),       # 2
    ("Zed", 2, 0, 9),        # 2
    ("bob", 1, 0, 1),        # 1, small letters after capitals
    ("P2", 0, 0, 0),         # ties by name: "2" before "l"
    ("Player One", 0, 0, 7),
    ("Q", 0, 0, 3),
    ("R.S", 0, 0, 0),        # a dot comes back as a space
    ("Sam", 0, 0, 0),
    ("Tom", 0, 0, 0),
    ("Uma", 0, 0, 12),
    ("Vic", 0, 0, 0),
]


def ranked_rows(first):
    rows = []
    for i, (name, won, flawless, played) in enumerate(RANKED[first:first + 10]):
        rows.append(score_row(first + i + 1, name.replace(".", " "), won, flawless, played))
    return rows


def shows_rows(img, rows):
    for k, row in enumerate(rows):
        if not centred(img, 264 + 10 * k, row, WHITE):
            return False
    below = 264 + 10 * len(rows)
    return len(rows) == 10 or img.count(WHITE, (81, below, 719, 363)) == 0


class ViewScores(PlayersCase):
    def players_text(self):
        # Written in name order, not rank order, with names as the file holds them.
        return "".join("%d %d %d %s\n" % (w, f, p, n.replace(" ", "."))
                       for n, w, f, p in sorted(RANKED, key=lambda r: r[0].encode()))

    def test_ranked_rows_scroll_with_pgdn_and_esc_goes_back(self):
        with Game() as game:
            self.start(game, self.players_text())
            self.open_entry(game, VIEW_SCORES)
            img = self.wait(game, lambda im: is_scores_frame(im) and shows_rows(
                im, ranked_rows(0)), "the first ten positions")
            game.screenshot("scores")
            self.assertFalse(shows_rows(img, ranked_rows(1)))
            game.tap(Keys.PGDN)
            self.wait(game, lambda im: shows_rows(im, ranked_rows(9)), "positions 10 to 12")
            game.tap(Keys.UP)
            self.wait(game, lambda im: shows_rows(im, ranked_rows(8)), "positions 9 to 12")
            game.tap(Keys.HOME)
            self.wait(game, lambda im: shows_rows(im, ranked_rows(0)), "the top again")
            self.back_to_menu(game)
            self.quit(game)
            self.assertEqual(game.read_file("players.fvs"), self.players_text())

    def test_a_deleted_or_broken_file_shows_the_error_and_keeps_the_players(self):
        with Game() as game:
            self.start(game, "4 1 5 Ann\n2 0 3 Bob\n0 0 1 Cid\n")
            error = re.compile(r' \[!!!\] error reading expected Scoreboard file: "players\.fvs"$')
            for visit, damage in enumerate((lambda: game.remove_file("players.fvs"),
                                            lambda: game.write_file("players.fvs",
                                                                    "4 1 5 Ann\nbroken\n"))):
                damage()
                self.open_entry(game, VIEW_SCORES)
                self.wait(game, lambda im: shows_band(
                    im, '! - error reading expected Scoreboard file: "players.fvs" - !'),
                    "the read error band")
                wait_until(lambda: len([l for l in game.log_lines() if error.search(l)])
                           == visit + 1, 10, what="the error logged")
                game.wait_menu(10)
            # The players are still there: register one more and find all four saved.
            self.open_entry(game, CHOOSE_PLAYERS)
            self.wait(game, lambda im: is_choose_frame(im) and list_rows(
                im, [("Ann", WHITE), ("Bob", RED), ("Cid", None)]), "the players kept")
            game.tap(Keys.UP)
            self.wait(game, lambda im: read_text(im, 296, 254, 5, PLAIN) == "Name:",
                      "the name entry")
            game.type_text("Dee")
            self.wait(game, lambda im: read_text(im, 336, 254, 3, PLAIN) == "Dee",
                      "the typed name")
            game.tap(Keys.ENTER)
            self.wait(game, lambda im: list_row(im, 3, "Dee", None), "Dee listed")
            self.back_to_menu(game)
            game.wait_log('Scoreboard saved to "players.fvs" after changes.')
            self.assertEqual(players_file(game), [("Ann", 4, 1, 5), ("Bob", 2, 0, 3),
                                                  ("Cid", 0, 0, 1), ("Dee", 0, 0, 0)])
            self.quit(game)


class StartUp(PlayersCase):
    def test_an_unreadable_players_file_is_kept_as_a_backup(self):
        broken = "12 4 20 Champion\n3 0 9 Second\n1 1 oops\n"
        with Game() as game:
            game.clear_dir("maps")
            game.write_file("maps/open.txt", ARENA)
            game.write_file("players.fvs.bak", "an older backup\n")
            game.write_file("players.fvs", broken)
            game.start()
            notice = '! - "players.fvs" could not be read; it was kept as "players.fvs.bak.1" - !'
            self.wait(game, lambda im: shows_band(im, notice), "the notice at start")
            game.screenshot("kept-notice")
            game.wait_menu()
            img = game.screenshot()
            self.assertTrue(centred(img, 9, "Player One", WHITE, centre_x=76))
            self.assertTrue(centred(img, 9, "Player Two", WHITE, centre_x=800 - 74))
            self.quit(game)
            self.assertEqual(game.read_file("players.fvs.bak"), "an older backup\n")
            self.assertEqual(game.read_file("players.fvs.bak.1"), broken)
            self.assertEqual(players_file(game), [("Player One", 0, 0, 0),
                                                  ("Player Two", 0, 0, 0)])
            log = game.log_text()
            self.assertIn(' [msg] "players.fvs" line 3: a counter is not a number', log)
            self.assertIn(' [msg] kept the unreadable players file as "players.fvs.bak.1".', log)
            self.assertIn(" [}ok] default players successfully saved.", log)


if __name__ == "__main__":
    unittest.main(verbosity=2)
