"""The window that fits the screen: on a 3840x2160 display the first start
opens a 3x window (2400x1800) whose picture is the menu with each game pixel a
3x3 block; F11 gives a full screen with the 4:3 picture between bars; F10
steps the window's size (in half steps: 1x, 1.5x, 2x ...), and the next start
keeps it."""

import unittest

from harness import Game, Keys, Xvfb, is_menu_frame, menu_selection

BLACK = 0


class ScaledDisplay(unittest.TestCase):
    def assertBlocks(self, raw, menu, scale, box):
        """Every screen pixel in box (screen coordinates) is the game pixel it
        covers: whole scale x scale blocks of the picture."""
        x0, y0, x1, y1 = box
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if raw.pixel(x, y) != menu.pixel(x // scale, y // scale):
                    self.fail("screen pixel %d,%d is not game pixel %d,%d"
                              % (x, y, x // scale, y // scale))

    def test_scale_full_screen_and_the_kept_choice(self):
        with Xvfb(size=(3840, 2160)) as xvfb:
            with Game(xvfb=xvfb) as g:
                g.start()
                self.assertEqual(g.window_geometry(), (0, 0, 2400, 1800))
                g.picture = (0, 0, 2400, 1800)
                menu = g.wait_menu()
                self.assertEqual(menu_selection(menu), 0)
                # The menu box and the footer's text, pixel for pixel: each game
                # pixel a 3x3 block.
                raw = g.screenshot("3x", box=(954, 774, 1446, 1026), full=True)
                self.assertBlocks(raw, menu, 3, (954, 774, 1446, 1026))
                raw = g.screenshot(box=(60, 1755, 2339, 1793), full=True)
                self.assertBlocks(raw, menu, 3, (60, 1755, 2339, 1793))
                log = g.log_text()
                self.assertIn("set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0)...", log)
                self.assertIn("display: window 2400x1800 (scale 3)", log)

                # F11: the desktop's own size, the 4:3 picture between bars.
                g.tap("F11")
                g.picture = (480, 0, 2880, 2160)
                menu = g.wait_menu()
                full = g.screenshot("full-screen", full=True)
                self.assertEqual(full.count((0, 0, 0), (0, 0, 479, 2159)), 480 * 2160)
                self.assertEqual(full.count((0, 0, 0), (3360, 0, 3839, 2159)), 480 * 2160)
                g.tap(Keys.DOWN)  # the keys still reach the game
                g.wait_screen(lambda im: is_menu_frame(im) and menu_selection(im) == 1,
                              what="Choose Players selected in full screen")

                # F11 again: back to the 3x window; F10 steps 3x -> 1x (4x does
                # not fit 2160 rows).
                g.tap("F11")
                g.picture = (0, 0, 2400, 1800)
                g.wait_screen(is_menu_frame, what="the menu back in the 3x window")
                self.assertEqual(g.window_geometry(), (0, 0, 2400, 1800))
                g.focus()  # the window is mapped anew; no window manager gives it the focus
                g.tap("F10")
                g.picture = None
                g.wait_screen(lambda im: is_menu_frame(im) and menu_selection(im) == 1,
                              what="the menu in the 1x window")
                self.assertEqual(g.window_geometry(), (0, 0, 800, 600))
                g.focus()  # the window is mapped anew; no window manager gives it the focus
                g.tap(Keys.ESC, hold=0.3)
                self.assertEqual(g.wait_exit(), 0)
                self.assertEqual(g.read_file("display.cfg"), "scale = 1\nfullscreen = 0\n")

                # The next start keeps the 1x window: the game exactly as ever.
                # F10 then steps to the next size, 1.5x.
                g.start()
                self.assertEqual(g.window_geometry(), (0, 0, 800, 600))
                g.wait_menu()
                g.tap("F10")
                g.picture = (0, 0, 1200, 900)
                g.wait_menu()
                self.assertEqual(g.window_geometry(), (0, 0, 1200, 900))
                g.focus()
                g.tap(Keys.ESC, hold=0.3)
                self.assertEqual(g.wait_exit(), 0)
                self.assertNotIn("display:", g.log_text())  # the 1x start logs as ever
                # display.cfg keeps its format (the whole scale below the
                # width); the width itself is in settings.cfg.
                self.assertEqual(g.read_file("display.cfg"), "scale = 1\nfullscreen = 0\n")
                self.assertIn("window.width = 1200\n", g.read_file("settings.cfg"))

    def test_full_screen_chosen_last_time_comes_back(self):
        with Xvfb(size=(1920, 1080)) as xvfb:
            with Game(xvfb=xvfb) as g:
                g.write_file("display.cfg", "scale = 1\nfullscreen = 1\n")
                g.start(focus=False)
                g.picture = (240, 0, 1440, 1080)
                g.wait_menu()
                self.assertIn("display: full screen 1920x1080, picture 1440x1080 at 240,0",
                              g.log_text())
                g.tap(Keys.ESC, hold=0.3)
                self.assertEqual(g.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
