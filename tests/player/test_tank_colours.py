"""The two tanks are told apart by every eye.

A match with both tanks in view on open floor: from the screenshot's pixels,
each tank's mean body colour (its painted pixels: not the floor, not the grey
metal of tracks and gun, not the light marking), and the CIEDE2000 distances
under simulated protanopia, deuteranopia and tritanopia (tests/player/
colourvision.py): at least 15 between the tanks and 10 from the floor in the
standard colours, 25 and 15 in the colour-safe ones (settings.cfg, as the
Options screen writes it), whose pixels differ from the standard ones. And
the marking that needs no colour: one light stripe across the green tank's
engine deck, two across the red one's, seen at 1x.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import colourvision as cv  # noqa: E402
from harness import Game, Keys, is_menu_frame  # noqa: E402
from test_match import NO_DEVICE_ASOUNDRC  # noqa: E402

# Both tanks on open floor, six cells apart, facing the way they start.
ARENA = "#ferrovoxmap apart: both tanks in the open\n" + "\n".join(
    ["........................."] * 9 +
    [".......X.......Y........."] +
    ["........................."] * 9) + "\n"
CENTRES = {"green": (7 * 32 + 16, 9 * 32 + 16), "red": (15 * 32 + 16, 9 * 32 + 16)}
FLOOR_AT = (3 * 32 + 16, 4 * 32 + 16)
MARKING_MIN = 222  # each channel of the marking's light paint (236, 236, 224)


def tank_pixels(img, centre, radius=16):
    x0, y0 = centre
    return [img.pixel(x, y) for y in range(y0 - radius, y0 + radius + 1)
            for x in range(x0 - radius, x0 + radius + 1)]


def body_colour(img, centre, floor):
    """The mean of the painted pixels around centre."""
    paint = [p for p in tank_pixels(img, centre)
             if p != floor and max(p) - min(p) > 24 and min(p) < MARKING_MIN]
    if len(paint) < 150:
        raise AssertionError("only %d painted pixels at %r" % (len(paint), centre))
    return tuple(sum(c[i] for c in paint) / len(paint) for i in range(3))


def stripes_across(img, centre, floor):
    """The light stripes of the marking: runs of light columns (the tanks
    start facing across the screen, so the engine deck's stripes stand
    upright)."""
    x0, y0 = centre
    light = [sum(1 for y in range(y0 - 8, y0 + 9)
                 if min(img.pixel(x, y)) >= MARKING_MIN) >= 8
             for x in range(x0 - 16, x0 + 17)]
    runs, inside = 0, False
    for on in light:
        runs += on and not inside
        inside = on
    return runs


class TankColours(unittest.TestCase):
    def match_shot(self, g, name):
        g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
        g.clear_dir("maps")
        g.write_file("maps/apart.txt", ARENA)
        g.start()
        g.wait_menu()
        g.tap(Keys.ENTER)  # Start Game
        shot = g.wait_screen(lambda im: not is_menu_frame(im), what="the match")
        shot = g.screenshot(name)
        g.tap(Keys.ESC, hold=0.3)
        return shot

    def distances(self, shot):
        floor = shot.pixel(*FLOOR_AT)
        green = body_colour(shot, CENTRES["green"], floor)
        red = body_colour(shot, CENTRES["red"], floor)
        out = {}
        for kind in cv.KINDS:
            out[kind] = (cv.distance(green, red, kind), cv.distance(green, floor, kind),
                         cv.distance(red, floor, kind))
        return green, red, out

    def test_standard_and_colour_safe_colours_and_the_marking(self):
        with Game() as g:
            standard = self.match_shot(g, "standard")
            green, red, d = self.distances(standard)
            for kind, (tanks, g_floor, r_floor) in d.items():
                with self.subTest(colours="standard", vision=kind):
                    self.assertGreaterEqual(tanks, 15, (green, red))
                    self.assertGreaterEqual(g_floor, 10, green)
                    self.assertGreaterEqual(r_floor, 10, red)
            # Still a green tank and a red one.
            self.assertGreater(green[1], green[0])
            self.assertGreater(red[0], red[1] + 40)
            floor = standard.pixel(*FLOOR_AT)
            self.assertEqual(stripes_across(standard, CENTRES["green"], floor), 1)
            self.assertEqual(stripes_across(standard, CENTRES["red"], floor), 2)

    def test_colour_safe_setting(self):
        with Game() as g:
            g.write_file("settings.cfg", "tanks.colours = colour-safe\n")
            safe = self.match_shot(g, "colour-safe")
            green, red, d = self.distances(safe)
            for kind, (tanks, g_floor, r_floor) in d.items():
                with self.subTest(colours="colour-safe", vision=kind):
                    self.assertGreaterEqual(tanks, 25, (green, red))
                    self.assertGreaterEqual(g_floor, 15, green)
                    self.assertGreaterEqual(r_floor, 15, red)
            self.assertGreater(green[1], green[0])
            self.assertGreater(red[0], red[1] + 40)
        with Game() as g:
            standard = self.match_shot(g, "standard")
        # The setting changes the tanks' pixels.
        for tank, centre in CENTRES.items():
            with self.subTest(tank=tank):
                self.assertNotEqual(tank_pixels(safe, centre), tank_pixels(standard, centre))


if __name__ == "__main__":
    unittest.main()
