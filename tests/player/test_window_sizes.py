"""The first start's window fits today's desktops: the largest 4:3 window in
half steps of the picture that fits the desktop less room for its panels
(1200x900 on 1920x1080, 1600x1200 on 2560x1440, 800x600 on 1366x768), and at
1.5x every game pixel keeps its colour at the centre of its area: the 1.5x
screen shows, there, the very picture the 1x window shows."""

import unittest

from harness import Game, Keys, Xvfb, is_menu_frame


class WindowSizes(unittest.TestCase):
    def test_first_start_window_on_each_desktop(self):
        for size, window in (((1920, 1080), (1200, 900)), ((2560, 1440), (1600, 1200)),
                             ((1366, 768), (800, 600))):
            with self.subTest(desktop=size):
                with Xvfb(size=size) as xvfb:
                    with Game(xvfb=xvfb) as g:
                        g.start()
                        self.assertEqual(g.window_geometry(), (0, 0) + window)
                        if window != (800, 600):
                            g.picture = (0, 0) + window
                        g.wait_menu()
                        g.tap(Keys.ESC, hold=0.3)
                        self.assertEqual(g.wait_exit(), 0)

    def test_one_and_a_half_shows_each_game_pixel_at_its_centre(self):
        with Xvfb(size=(1920, 1080)) as xvfb:
            with Game(xvfb=xvfb) as g:
                # The 1x picture first: the menu in the 800x600 window.
                g.write_file("settings.cfg", "window.width = 800\n")
                g.start()
                self.assertEqual(g.window_geometry(), (0, 0, 800, 600))
                one = g.wait_menu()
                g.tap(Keys.ESC, hold=0.3)
                self.assertEqual(g.wait_exit(), 0)

                g.remove_file("settings.cfg")
                g.start()
                self.assertEqual(g.window_geometry(), (0, 0, 1200, 900))
                g.picture = (0, 0, 1200, 900)
                g.wait_menu()
                raw = g.screenshot("1.5x", full=True)
                wrong = []
                for y in range(600):
                    for x in range(800):
                        centre = raw.pixel(int((x + 0.5) * 1.5), int((y + 0.5) * 1.5))
                        if centre != one.pixel(x, y):
                            wrong.append((x, y))
                self.assertEqual(wrong[:10], [], "%d game pixels differ" % len(wrong))
                # Seams are blended: some screen pixels are neither neighbour's colour.
                mixed = sum(1 for x in range(1, 1199, 3)
                            if raw.pixel(x, 451) not in (raw.pixel(x - 1, 451),
                                                         raw.pixel(x + 1, 451)))
                self.assertGreater(mixed, 0)
                log = g.log_text()
                self.assertIn("display: window 1200x900 (scale 1.5)", log)
                # F10 steps to the next size that fits: back to 800x600 here.
                g.tap("F10")
                g.picture = None
                g.wait_screen(is_menu_frame, what="the menu in the 800x600 window")
                self.assertEqual(g.window_geometry(), (0, 0, 800, 600))
                g.focus()
                g.tap(Keys.ESC, hold=0.3)
                self.assertEqual(g.wait_exit(), 0)
                self.assertIn("window.width = 800\n", g.read_file("settings.cfg"))


if __name__ == "__main__":
    unittest.main()
