"""Checks of colourvision.py against published figures: the 34 CIEDE2000 test
pairs of Sharma, Wu and Dalal (2005), and what the deficiency matrices do to
the primaries and to greys."""
import unittest

import colourvision as cv

# (L1, a1, b1), (L2, a2, b2), CIEDE2000
SHARMA_PAIRS = [
    ((50.0000, 2.6772, -79.7751), (50.0000, 0.0000, -82.7485), 2.0425),
    ((50.0000, 3.1571, -77.2803), (50.0000, 0.0000, -82.7485), 2.8615),
    ((50.0000, 2.8361, -74.0200), (50.0000, 0.0000, -82.7485), 3.4412),
    ((50.0000, -1.3802, -84.2814), (50.0000, 0.0000, -82.7485), 1.0000),
    ((50.0000, -1.1848, -84.8006), (50.0000, 0.0000, -82.7485), 1.0000),
    ((50.0000, -0.9009, -85.5211), (50.0000, 0.0000, -82.7485), 1.0000),
    ((50.0000, 0.0000, 0.0000), (50.0000, -1.0000, 2.0000), 2.3669),
    ((50.0000, -1.0000, 2.0000), (50.0000, 0.0000, 0.0000), 2.3669),
    ((50.0000, 2.4900, -0.0010), (50.0000, -2.4900, 0.0009), 7.1792),
    ((50.0000, 2.4900, -0.0010), (50.0000, -2.4900, 0.0010), 7.1792),
    ((50.0000, 2.4900, -0.0010), (50.0000, -2.4900, 0.0011), 7.2195),
    ((50.0000, 2.4900, -0.0010), (50.0000, -2.4900, 0.0012), 7.2195),
    ((50.0000, -0.0010, 2.4900), (50.0000, 0.0009, -2.4900), 4.8045),
    ((50.0000, -0.0010, 2.4900), (50.0000, 0.0010, -2.4900), 4.8045),
    ((50.0000, -0.0010, 2.4900), (50.0000, 0.0011, -2.4900), 4.7461),
    ((50.0000, 2.5000, 0.0000), (50.0000, 0.0000, -2.5000), 4.3065),
    ((50.0000, 2.5000, 0.0000), (73.0000, 25.0000, -18.0000), 27.1492),
    ((50.0000, 2.5000, 0.0000), (61.0000, -5.0000, 29.0000), 22.8977),
    ((50.0000, 2.5000, 0.0000), (56.0000, -27.0000, -3.0000), 31.9030),
    ((50.0000, 2.5000, 0.0000), (58.0000, 24.0000, 15.0000), 19.4535),
    ((50.0000, 2.5000, 0.0000), (50.0000, 3.1736, 0.5854), 1.0000),
    ((50.0000, 2.5000, 0.0000), (50.0000, 3.2972, 0.0000), 1.0000),
    ((50.0000, 2.5000, 0.0000), (50.0000, 1.8634, 0.5757), 1.0000),
    ((50.0000, 2.5000, 0.0000), (50.0000, 3.2592, 0.3350), 1.0000),
    ((60.2574, -34.0099, 36.2677), (60.4626, -34.1751, 39.4387), 1.2644),
    ((63.0109, -31.0961, -5.8663), (62.8187, -29.7946, -4.0864), 1.2630),
    ((61.2901, 3.7196, -5.3901), (61.4292, 2.2480, -4.9620), 1.8731),
    ((35.0831, -44.1164, 3.7933), (35.0232, -40.0716, 1.5901), 1.8645),
    ((22.7233, 20.0904, -46.6940), (23.0331, 14.9730, -42.5619), 2.0373),
    ((36.4612, 47.8580, 18.3852), (36.2715, 50.5065, 21.2231), 1.4146),
    ((90.8027, -2.0831, 1.4410), (91.1528, -1.6435, 0.0447), 1.4441),
    ((90.9257, -0.5406, -0.9208), (88.6381, -0.8985, -0.7239), 1.5381),
    ((6.7747, -0.2908, -2.4247), (5.8714, -0.0985, -2.2286), 0.6377),
    ((2.0776, 0.0795, -1.1350), (0.9033, -0.0636, -0.5514), 0.9082),
]


class ColourVision(unittest.TestCase):
    def test_ciede2000_matches_the_published_pairs_both_ways(self):
        for i, (a, b, expected) in enumerate(SHARMA_PAIRS, 1):
            with self.subTest(pair=i):
                self.assertAlmostEqual(cv.ciede2000(a, b), expected, places=4)
                self.assertAlmostEqual(cv.ciede2000(b, a), expected, places=4)

    def test_lab_of_white_black_and_a_known_red(self):
        for rgb, expected in (((255, 255, 255), (100, 0, 0)), ((0, 0, 0), (0, 0, 0)),
                              ((255, 0, 0), (53.24, 80.09, 67.20))):
            for got, want in zip(cv.lab(rgb), expected):
                self.assertAlmostEqual(got, want, delta=0.05, msg=str(rgb))

    def test_deficiencies_keep_greys_and_merge_what_they_should(self):
        for kind in cv.KINDS:
            for grey in (0, 64, 128, 255):
                for c in cv.simulate((grey, grey, grey), kind):
                    self.assertAlmostEqual(c, grey, delta=1.0, msg=kind)
        # The tanks' former colours: red and green merge for the red-green
        # deficiencies, not for tritanopia.
        red, green = (180, 56, 48), (81, 112, 45)
        self.assertAlmostEqual(cv.distance(red, green), 49.5, delta=0.3)
        self.assertAlmostEqual(cv.distance(red, green, "deuteranopia"), 4.0, delta=0.3)
        self.assertAlmostEqual(cv.distance(red, green, "protanopia"), 10.1, delta=0.3)
        self.assertGreater(cv.distance(red, green, "tritanopia"), 40)
        # Blue and green merge for tritanopia.
        self.assertLess(cv.distance((0, 150, 160), (20, 150, 30), "tritanopia"),
                        cv.distance((0, 150, 160), (20, 150, 30)) / 2)


if __name__ == "__main__":
    unittest.main()
