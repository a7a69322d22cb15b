"""The players' own keys (controls.cfg) as the players meet them: the real
game under Xvfb, real key presses.

- First start: the game writes controls.cfg with today's keys, and a second
  start leaves it as it is.
- A remapped fire key: with "green.fire = SPACE" the green tank's E no longer
  fires (a hit would end this match at once: damagePerHit 100), SPACE does and
  wins the match. The file is not rewritten.
- A key given to both tanks is refused for both, and the log names it.
- No gamepad on these machines: one log line says so.
"""

import time
import unittest

from harness import Game, Keys, leave_results
from test_match import WIN_LINE, WHITE, clock_of, prepare, shows_text

DEFAULT_START = "# Ferrovox controls. One line per tank and action"
NO_PAD_LINE = "no gamepad found: both tanks are driven from the keyboard."


def fire_key_wins(test, g, old, new):
    """From the menu, a match with damagePerHit 100: the old fire key held
    fires nothing (after a shot's time across the arena the match still runs
    and nobody has won), the new one fires and wins. Back at the menu after."""
    g.tap(Keys.ENTER)
    g.wait_screen(lambda img: clock_of(img) is not None, timeout=10, what="the match")
    g.hold(old, 1.0)
    time.sleep(7.0)
    still = g.screenshot("old-key-held")
    test.assertIsNotNone(clock_of(still))
    test.assertFalse(shows_text(still, 400, 60, WIN_LINE, WHITE))
    g.key_down(new)
    pressed = time.monotonic()
    try:
        g.wait_screen(lambda img: shows_text(img, 400, 60, WIN_LINE, WHITE),
                      timeout=30, what="the end-of-match box")
        # Quicker than the wait after the old key: a shot from it would have hit.
        test.assertLess(time.monotonic() - pressed, 7.0)
    finally:
        g.key_up(new)
    leave_results(g)
    g.wait_menu(timeout=30)


class ControlsFile(unittest.TestCase):
    def test_first_start_writes_the_defaults_and_later_starts_keep_the_file(self):
        with Game() as g:
            prepare(g, ["duel.txt"])
            self.assertFalse(g.exists("controls.cfg"))
            g.start()
            g.wait_menu()
            text = g.read_file("controls.cfg")
            self.assertTrue(text.startswith(DEFAULT_START), text[:80])
            for line in ("green.fire = E\n", "red.gunLeft = 7_PAD U\n", "red.fire = 9_PAD O\n",
                         "pad.fire = BUTTON1\n", "pad.deadZone = 40\n"):
                self.assertIn(line, text)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            log = g.log_text()
            self.assertIn("writing controls file: controls.cfg", log)
            self.assertEqual(log.count(NO_PAD_LINE), 1)

            # Edited by the player, then read again at the next start.
            edited = text.replace("green.lever = D\n", "green.lever = D F\n")
            g.write_file("controls.cfg", edited)
            g.start()
            g.wait_menu()
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            self.assertEqual(g.read_file("controls.cfg"), edited)
            self.assertIn("controls file read.", g.log_text())
            self.assertNotIn("writing controls file", g.log_text())


class RemappedKey(unittest.TestCase):
    def test_a_remapped_fire_key_fires_and_the_default_key_no_longer_does(self):
        with Game() as g:
            prepare(g, ["duel.txt"], damagePerHit="100.000000")
            controls = ("green.fire = SPACE\n"
                        "# red keeps its keys; O is given to green as well: refused for both\n"
                        "green.lever = D O\n")
            g.write_file("controls.cfg", controls)
            g.start()
            g.wait_menu()
            fire_key_wins(self, g, old="e", new=Keys.SPACE)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)

            self.assertEqual(g.read_file("controls.cfg"), controls)
            log = g.log_text()
            self.assertIn("key O is bound to both tanks (green.lever; red.fire): refused for both",
                          log)
            self.assertIn(NO_PAD_LINE, log)


if __name__ == "__main__":
    unittest.main()
