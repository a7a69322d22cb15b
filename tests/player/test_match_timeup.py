"""A match that runs out of time, as the players see it: the shortest match
the tuning allows (one minute), nobody firing. The clock blinks through its
last thirty seconds with the alarm heard through ALSA (captured to a WAV
file), time runs out to a draw with the time-up line, and ESC during the
run-out ends it at once while the draw still counts.

Helpers are shared with test_match.py.
"""

import os
import shutil
import time
import unittest

import test_match as m
from harness import LIGHT_RED, Game, Keys, is_results_frame


class TimeUp(unittest.TestCase):
    """The shortest match the tuning allows (60 seconds), nobody firing."""

    @unittest.skipUnless(shutil.which("sox"), "sox is needed to measure the capture")
    def test_clock_blinks_time_runs_out_to_a_draw_and_escape_shortens_the_run_out(self):
        draw_line = "Well fought, but neither of you is victorious!"
        time_line = "Time is up! (press esc or wait)"
        with Game(time_limit=180) as g:
            capture = os.path.join(g.root, "capture.wav")
            g.write_file(os.path.join(g.home, ".asoundrc"), m.ASOUNDRC % capture)
            m.prepare(g, ["duel.txt"], logicFramesPerMatch="1")  # raised to one minute
            g.start()
            g.wait_menu()
            g.tap(Keys.ENTER)
            first = g.wait_screen(lambda img: m.clock_of(img) is not None, timeout=10,
                                  what="the match")
            self.assertEqual(m.clock_of(first), "00:59")

            # The last thirty seconds blink: light red on odd seconds, white on
            # a red plate on even ones (each reads on what is behind it).
            g.wait_screen(lambda img: (m.clock_of(img) or "99") <= "00:31", timeout=40,
                          what="the last half minute")
            seen = set()
            deadline = time.monotonic() + 3.5
            while time.monotonic() < deadline:
                img = g.screenshot()
                for colour in (m.WHITE, LIGHT_RED):
                    text = m.read_text(img, 401, 12, 5, colour)
                    if m.CLOCK.match(text):
                        break
                else:
                    continue
                seconds = m.seconds_of(text)
                if seconds > 30:
                    self.assertEqual(colour, m.WHITE)
                    self.assertNotEqual(img.pixel(401 - 20, 12 + 7), m.RED, text)
                    continue
                if seconds % 2 == 0:
                    self.assertEqual(colour, m.WHITE, text)
                    self.assertEqual(img.pixel(401 - 20, 12 + 7), m.RED, text)  # the plate
                    self.assertEqual(img.pixel(401 - 21, 11), m.RED, text)  # a pixel round it
                else:
                    self.assertEqual(colour, LIGHT_RED, text)
                    self.assertNotEqual(img.pixel(401 - 20, 12 + 7), m.RED, text)
                seen.add(seconds % 2)
                time.sleep(0.05)
            self.assertEqual(seen, {0, 1})

            end = g.wait_screen(lambda img: m.shows_text(img, 400, 60, draw_line, m.WHITE),
                                timeout=40, what="the draw announcement")
            g.screenshot("time-up")
            self.assertTrue(m.shows_text(end, 400, 50, time_line, m.WHITE))
            self.assertEqual(m.read_text(end, 401, 12, 5, m.WHITE), "00:00")
            self.assertEqual(end.pixel(401 - 20, 12 + 7), m.RED)

            # ESC during the run-out ends it at once, on to the results; the
            # draw still counts.
            g.tap(Keys.ESC)
            pressed = time.monotonic()
            g.wait_screen(is_results_frame, timeout=10, what="the results screen")
            self.assertLess(time.monotonic() - pressed, 5.0)
            g.tap(Keys.ESC)
            g.wait_menu(timeout=10)
            self.assertEqual(m.players(g), {"Player One": (0, 0, 1), "Player Two": (0, 0, 1)})
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            # Nobody moved or fired: what was captured is the clock alarm.
            stat = m.sox_stat(capture)
            self.assertGreater(stat.get("Maximum amplitude", 0), 0.05, stat)


if __name__ == "__main__":
    unittest.main()
