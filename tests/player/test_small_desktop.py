"""A desktop smaller than the picture, as a player with an old or small screen
meets it: on a 640x480 Xvfb the game once opened its 800x600 window and the
red player's panel and the help lines were off the screen. Now:

- the game starts full screen, the whole menu scaled down to 640x480 (every
  screen pixel is the game pixel it covers, as the same menu shows it at 1x
  on a larger desktop), and the log says why;
- F11 does not go back to a window that does not fit: the whole picture is
  still on the screen, and nothing is saved as the player's choice;
- the keys reach the game: ESC quits with 0.
"""

import time
import unittest

from harness import Game, Keys, Xvfb

SMALL = (640, 480)


def whole_picture_share(raw, one):
    """The share of the small screen's pixels that show the 1x picture's pixel
    they cover (the picture scaled to the whole screen, nearest neighbour)."""
    w, h = SMALL
    same = 0
    for y in range(h):
        py = y * 600 // h
        for x in range(w):
            same += raw.pixel(x, y) == one.pixel(x * 800 // w, py)
    return same / (w * h)


class SmallDesktop(unittest.TestCase):
    def test_the_whole_picture_is_on_a_640x480_screen(self):
        with Game() as g:
            g.start()
            one = g.wait_menu()  # the menu at 1x on the usual 1024x768 desktop
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)

            with Xvfb(size=SMALL) as xvfb:
                with Game(xvfb=xvfb, game_dir=g.dir) as small:
                    small.start(focus=False)
                    share = 0.0
                    deadline = time.monotonic() + 20
                    while time.monotonic() < deadline:
                        raw = small.screenshot(full=True)
                        share = whole_picture_share(raw, one)
                        if share > 0.98:
                            break
                        time.sleep(0.3)
                    small.screenshot("640x480", full=True)
                    print(f"640x480: {share:.4f} of the screen shows the picture's own pixels")
                    self.assertGreater(share, 0.98, "the whole menu is not on the screen")
                    log = small.log_text()
                    self.assertIn("display: full screen 640x480, picture 640x480 at 0,0 (the "
                                  "desktop cannot show the 800x600 window whole)", log)

                    # F11 keeps the full screen: a window would be cut again.
                    small.tap("F11")
                    time.sleep(1.0)
                    self.assertTrue(small.running())
                    self.assertGreater(whole_picture_share(small.screenshot(full=True), one), 0.98)
                    self.assertFalse(small.exists("display.cfg"))

                    small.tap(Keys.ESC, hold=0.3)
                    self.assertEqual(small.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
