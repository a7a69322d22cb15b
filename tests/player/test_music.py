"""The music and the mix, heard through ALSA's file sink: the menu's theme
plays (above a floor), music off or at volume 0 is silent while the effects
still sound, and a match with both tanks driving, turning and firing with the
music on stays under -1 dBFS. The sink writes faster than real time, so these
measure what was played, not when."""

import os
import shutil
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Game, Keys  # noqa: E402
from test_match import ASOUNDRC, clock_of, prepare, sox_stat  # noqa: E402

# The menu's theme at the default volume measures about 0.01 RMS (-40 dBFS)
# in its first seconds, its quietest part; this floor is a quarter of that.
MUSIC_FLOOR_RMS = 0.0025
SILENT = 0.001
MINUS_1_DBFS = 10 ** (-1 / 20)


def capture(test, settings, match, moves=0):
    """Plays the menu for two seconds (moving its highlight moves times, and,
    with match, a match in which both tanks drive, turn and fire for eight)
    and returns sox's figures."""
    with Game() as g:
        path = os.path.join(g.root, "capture.wav")
        g.write_file(os.path.join(g.home, ".asoundrc"), ASOUNDRC % path)
        prepare(g, ["duel.txt"])
        g.write_file("settings.cfg", settings)
        g.start()
        g.wait_menu()
        time.sleep(2.0)
        for _ in range(moves):
            g.tap(Keys.DOWN)
        if match:
            g.tap(Keys.ENTER)
            g.wait_screen(lambda im: clock_of(im) is not None, timeout=10, what="the match")
            for key in ("d", "l", "a", "j"):  # both levers forward, both hulls turning
                g.tap(key)
            g.key_down("e", "o")
            time.sleep(8.0)
            g.key_up("e", "o")
            g.leave_match()
            g.wait_menu(timeout=10)
        g.close_window()  # not ESC: its release would answer with the menu's sound
        test.assertEqual(g.wait_exit(), 0)
        stat = sox_stat(path)
        test.assertGreater(stat.get("Length (seconds)", 0), 1.0, stat)
        return stat


@unittest.skipUnless(shutil.which("sox"), "sox is needed to measure the capture")
class Music(unittest.TestCase):
    def test_the_menu_plays_its_theme(self):
        stat = capture(self, "", match=False)
        print("menu, music on: RMS %.4f, peak %.4f" % (stat["RMS     amplitude"],
                                                       stat["Maximum amplitude"]))
        self.assertGreater(stat["RMS     amplitude"], MUSIC_FLOOR_RMS, stat)

    def test_a_menu_move_makes_a_sound(self):
        stat = capture(self, "music.on = 0\n", match=False, moves=3)
        self.assertGreater(stat["Maximum amplitude"], 0.02, stat)

    def test_music_off_or_at_zero_is_silent_and_the_effects_still_sound(self):
        for settings in ("music.on = 0\n", "music.volume = 0\n"):
            with self.subTest(settings=settings):
                self.assertLess(capture(self, settings, match=False)["Maximum amplitude"],
                                SILENT)
        stat = capture(self, "music.volume = 0\n", match=True)
        self.assertGreater(stat["Maximum amplitude"], 0.05, stat)

    def test_both_tanks_driving_and_firing_over_the_music_never_clip(self):
        stat = capture(self, "", match=True)
        print("match, music on: RMS %.4f, peak %.4f" % (stat["RMS     amplitude"],
                                                        stat["Maximum amplitude"]))
        self.assertLessEqual(stat["Maximum amplitude"], MINUS_1_DBFS, stat)
        self.assertGreater(stat["RMS     amplitude"], 0.02, stat)


if __name__ == "__main__":
    unittest.main()
