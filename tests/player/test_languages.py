"""The game in the player's language, on the real game under Xvfb.

- With LANG=de_DE.UTF-8 (a locale this machine need not have) the main menu,
  the manual viewer, the result of a match and the Options screen show the
  German catalogue's words. Each line on the screen is compared pixel by pixel
  with the same text drawn by the game's own text path (draw_text), the text
  read from the built German catalogue by Python's own gettext reader.
- Stepping the Options screen's Language entry to English redraws the screen
  in English at once, and the main menu behind it is English; chosen Polish is
  kept in settings.cfg and is what the game speaks at the next start, whatever
  the desktop's language.
- With LANG=C (and a LANGUAGE that gettext ignores there) every text is the
  game's own English, drawn as before.
"""

import gettext
import os
import subprocess
import time
import unittest

from harness import (PLAIN, MENU_ENTRY_Y, WHITE, YELLOW, Game, Keys, is_menu_frame,
                     is_results_frame)
from test_match import clock_of, prepare

GAME_DIR = os.environ.get("FERROVOX_GAME_DIR", "")
DRAW_TEXT = os.environ.get("FERROVOX_DRAW_TEXT", "")

MENU_ENTRIES = ["Start Match", "Choose Players", "View Scores", "View Manual", "Replays",
                "Versus Computer", "Network Match", "Options", "Exit Game"]
MENU_TITLE_Y = 242
HINT1_Y, HINT2_Y = 550, 560
MENU_HINT1 = "(up/down choose, enter selects, left/right change the arena, esc leaves Ferrovox)"
MENU_ARENA_LINE = "(the arena: %s)"  # the footer's second line, the arena shown
VIEW_MANUAL = 3
OPTIONS_UPS = 2  # up from Start Match: Exit Game, then Options

# The Options screen, its box under the tanks' panels (from row 155): its
# title at y 163, then a row every 12 pixels from y 185 (the gamepad's row is
# not shown without a pad), labels from x 46, values from 380.
OPTIONS_TITLE_Y = 163
OPTIONS_ROWS = ["Green tank's keys", "Red tank's keys", "Restore the default keys",
                "Window size", "Full screen", "Sound", "Effects volume", "Music", "Music volume",
                "Tank colours",
                "Meeting service", "Ladder", "Others may watch my matches", "Language", "Back"]
LANGUAGE_ROW = OPTIONS_ROWS.index("Language")
LABEL_X, VALUE_X, FIRST_ROW_Y, ROW_STEP = 46, 380, 185, 12

MANUAL_TITLE_Y, MANUAL_FIRST_Y, MANUAL_X = 64, 84, 75
RESULT_Y = 60


def catalogue(code):
    """The built catalogue of a language, read by Python's gettext (not the game's)."""
    path = os.path.join(GAME_DIR, "locale", code, "LC_MESSAGES", "ferrovox.mo")
    with open(path, "rb") as f:
        return gettext.GNUTranslations(f)


class Drawn:
    """Texts as the game's text path draws them: {text: (width, set of ink (x, y))}."""

    def __init__(self):
        self.cache = {}

    def __call__(self, text):
        if text not in self.cache:
            out = subprocess.run([DRAW_TEXT], input=(text + "\n").encode("utf-8"),
                                 stdout=subprocess.PIPE, check=True).stdout.decode()
            lines = out.split("\n")
            width = int(lines[0])
            ink = {(x, y) for y, row in enumerate(lines[1:9]) for x, c in enumerate(row)
                   if c == "#"}
            self.cache[text] = (width, ink)
        return self.cache[text]


DRAWN = Drawn()


def shows(img, text, x, y, colour, centred=True, exact=True):
    """Whether img shows text at (x, y) as the game's text path draws it: every ink
    pixel in colour, and (exact) no other pixel of the text's cells in that colour.
    Black text over the see-through boxes is held to its ink only."""
    width, ink = DRAWN(text)
    left = x - width // 2 if centred else x
    for cx in range(width):
        for cy in range(8):
            on = img.pixel(left + cx, y + cy) == colour
            if (cx, cy) in ink and not on:
                return False
            if exact and on and (cx, cy) not in ink:
                return False
    return True


def menu_shows(img, words, selected=0):
    """The main menu's title, entries and footer in these words (a translation)."""
    return (shows(img, words("--- Ferrovox ---"), 400, MENU_TITLE_Y, WHITE)
            and all(shows(img, words(e), 400, MENU_ENTRY_Y[i], YELLOW if i == selected else PLAIN,
                          exact=i == selected)
                    for i, e in enumerate(MENU_ENTRIES))
            and shows(img, words(MENU_HINT1), 400, HINT1_Y, YELLOW)
            and shows(img, words(MENU_ARENA_LINE).replace("%s", "duel"), 400, HINT2_Y, YELLOW))


def options_shows(img, words, selected, language_value):
    """The Options screen's title and every row's label in these words, and the
    Language row's value."""
    if not shows(img, words("--- OPTIONS ---"), 400, OPTIONS_TITLE_Y, YELLOW):
        return False
    for row, label in enumerate(OPTIONS_ROWS):
        colour = YELLOW if row == selected else PLAIN
        if not shows(img, words(label), LABEL_X, FIRST_ROW_Y + ROW_STEP * row, colour,
                     centred=False, exact=row == selected):
            return False
    colour = YELLOW if selected == LANGUAGE_ROW else PLAIN
    return shows(img, language_value, VALUE_X, FIRST_ROW_Y + ROW_STEP * LANGUAGE_ROW, colour,
                 centred=False, exact=selected == LANGUAGE_ROW)


def taps(g, key, count=1):
    for _ in range(count):
        g.tap(key)
        time.sleep(0.08)


def english(text):
    return text


class Languages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not DRAW_TEXT:
            raise AssertionError("FERROVOX_DRAW_TEXT is not set (ctest sets it)")
        cls.de = catalogue("de").gettext
        cls.pl = catalogue("pl").gettext
        # The catalogue's words are not the English ones (else this shows nothing).
        assert cls.de("Start Match") != "Start Match" and cls.pl("Options") != "Options"

    def test_german_desktop_then_english_and_polish_chosen_on_options(self):
        de = self.de
        with Game(env={"LANG": "de_DE.UTF-8"}) as g:
            prepare(g, ["duel.txt"], damagePerHit="100.000000")
            g.start()
            g.wait_screen(lambda im: is_menu_frame(im) and menu_shows(im, de), timeout=10,
                          what="the main menu in German")

            # The manual viewer shows the German manual.
            with open(os.path.join(GAME_DIR, "readme.de.txt"), encoding="utf-8") as f:
                manual = f.read().split("\n")
            taps(g, Keys.DOWN, VIEW_MANUAL)
            g.tap(Keys.ENTER)
            g.wait_screen(
                lambda im: shows(im, de("--- FERROVOX MANUAL ---"), 400, MANUAL_TITLE_Y, YELLOW)
                and all(shows(im, manual[i], MANUAL_X, MANUAL_FIRST_Y + 10 * i, WHITE,
                              centred=False) for i in range(12)),
                timeout=10, what="the German manual")
            g.tap(Keys.ESC)
            g.wait_screen(lambda im: is_menu_frame(im) and menu_shows(im, de, VIEW_MANUAL),
                          timeout=10, what="the German menu again")
            taps(g, Keys.UP, VIEW_MANUAL)

            # A match: green destroys red with one shot; the result line.
            g.tap(Keys.ENTER)
            g.wait_screen(lambda im: clock_of(im) is not None, timeout=10, what="the match")
            result = de("%s wins the match (flawless)!") % "Player One"
            g.key_down("e")
            try:
                g.wait_screen(lambda im: shows(im, result, 400, RESULT_Y, WHITE), timeout=30,
                              what="the result in German: " + result)
            finally:
                g.key_up("e")
            g.tap(Keys.ESC)  # the run-out skipped: the results, then ESC again
            g.wait_screen(is_results_frame, timeout=30, what="the results screen")
            g.tap(Keys.ESC)
            g.wait_screen(lambda im: is_menu_frame(im) and menu_shows(im, de), timeout=30,
                          what="the German menu after the match")

            # Options in German, the Language row following the desktop.
            taps(g, Keys.UP, OPTIONS_UPS)
            g.tap(Keys.ENTER)
            desktop = de("as the desktop: %s") % "Deutsch"
            g.wait_screen(lambda im: options_shows(im, de, 0, desktop), timeout=10,
                          what="Options in German")
            taps(g, Keys.DOWN, LANGUAGE_ROW)
            g.wait_screen(lambda im: options_shows(im, de, LANGUAGE_ROW, desktop), timeout=10,
                          what="the Language row chosen")
            # One step: English, at once, this screen included.
            g.tap(Keys.RIGHT)
            g.wait_screen(lambda im: options_shows(im, english, LANGUAGE_ROW, "English"),
                          timeout=10, what="Options in English at once")
            g.tap(Keys.ESC)
            g.wait_screen(lambda im: is_menu_frame(im) and menu_shows(im, english, 7),
                          timeout=10, what="the main menu in English")
            # Polish: four steps on (Deutsch, Español, Français, Polski), kept.
            g.tap(Keys.ENTER)
            taps(g, Keys.DOWN, LANGUAGE_ROW)
            taps(g, Keys.RIGHT, 4)
            g.wait_screen(lambda im: options_shows(im, self.pl, LANGUAGE_ROW, "Polski"),
                          timeout=10, what="Options in Polish")
            g.tap(Keys.ESC)
            g.wait_screen(lambda im: is_menu_frame(im) and menu_shows(im, self.pl, 7),
                          timeout=10, what="the main menu in Polish")
            taps(g, Keys.UP, 7)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            self.assertIn("language = pl\n", g.read_file("settings.cfg"))

            # The next start speaks Polish though the desktop is German.
            g.start()
            g.wait_screen(lambda im: is_menu_frame(im) and menu_shows(im, self.pl), timeout=10,
                          what="the main menu in Polish after a restart")
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            # The log stays English.
            self.assertIn("GameState shut down.", g.log_text())

    def test_the_c_locale_is_english_as_before(self):
        # LANGUAGE lists German, but gettext ignores it in the C locale.
        with Game(env={"LANG": "C", "LANGUAGE": "de"}) as g:
            prepare(g, ["duel.txt"])  # the arena the menu's footer names
            g.start()
            g.wait_screen(lambda im: is_menu_frame(im) and menu_shows(im, english), timeout=10,
                          what="the main menu in English")
            taps(g, Keys.UP, OPTIONS_UPS)
            g.tap(Keys.ENTER)
            g.wait_screen(lambda im: options_shows(im, english, 0, "as the desktop: English"),
                          timeout=10, what="Options in English")
            g.tap(Keys.ESC)
            g.wait_screen(is_menu_frame, timeout=10, what="the menu")
            taps(g, Keys.DOWN, OPTIONS_UPS)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
