"""The player's sound settings (settings.cfg): with the effects volume at 0
(and the music off), or the sound off (effects and music), a whole match
with firing, hits and an explosion plays silence through ALSA (captured to a
WAV file), while the same match at the default volume is heard
(test_match.py shows that)."""

import os
import shutil
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Game, Keys, WHITE  # noqa: E402
from test_match import (ASOUNDRC, WIN_LINE, play_decisive_match, prepare,  # noqa: E402
                        read_text, sox_stat)


class SoundSettings(unittest.TestCase):
    @unittest.skipUnless(shutil.which("sox"), "sox is needed to measure the capture")
    def test_volume_zero_and_sound_off_are_silent(self):
        # The effects at 0 with the music off, and the sound off (all of it).
        for settings in ("sound.volume = 0\nmusic.on = 0\n", "sound.on = 0\n"):
            with self.subTest(settings=settings), Game() as g:
                capture = os.path.join(g.root, "capture.wav")
                g.write_file(os.path.join(g.home, ".asoundrc"), ASOUNDRC % capture)
                prepare(g, ["duel.txt"], damagePerHit="100.000000")
                g.write_file("settings.cfg", settings)
                g.start()
                shot, _ = play_decisive_match(self, g)
                self.assertEqual(read_text(shot, 400, 60, len(WIN_LINE), WHITE), WIN_LINE)
                g.tap(Keys.ESC)
                self.assertEqual(g.wait_exit(), 0)
                self.assertIn("install_sound() succeeded. Sound enabled.", g.log_text())
                stat = sox_stat(capture)
                # The device played for the whole match, and played silence.
                self.assertGreater(stat.get("Length (seconds)", 0), 1.0, stat)
                self.assertLess(stat.get("Maximum amplitude", 1), 0.001, stat)


if __name__ == "__main__":
    unittest.main()
