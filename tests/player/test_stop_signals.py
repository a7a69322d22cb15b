"""Asked to stop from outside, as a player's desktop does: the real game under
Xvfb, a Versus Computer match started with real keys, and 3 s into it either
the window's close button or SIGTERM (a logout, a shutdown, a desktop's
"quit"), SIGINT (Ctrl+C in the terminal it was started from) or SIGHUP (that
terminal closed). Each way ends the game the same:

- exit status 0, and not Allegro's "Shutting down Allegro due to signal";
- the match ends as "the game was closed": its recording is kept (the last
  byte of the file says so), and ferrovox-sim plays it back and verifies it;
- the log has every shutdown line, and for a signal a line naming it;
- the players file is whole and loads again, settings.cfg keeps the level
  chosen.
"""

import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Game, Keys  # noqa: E402
from test_computer_opponent import ARENA  # noqa: E402
from test_match import NO_DEVICE_ASOUNDRC, clock_of, players  # noqa: E402
from test_versus_computer import open_versus, settings  # noqa: E402

ENDING_QUIT = 2  # the recording's last byte: the game was closed

WAYS = [("close button", None), ("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT),
        ("SIGHUP", signal.SIGHUP)]


class StopSignals(unittest.TestCase):
    def test_each_way_out_ends_the_match_as_the_close_button_does(self):
        for name, number in WAYS:
            with self.subTest(way=name), Game() as g:
                g.write_file(os.path.join(g.home, ".asoundrc"), NO_DEVICE_ASOUNDRC)
                g.clear_dir("maps")
                g.write_file("maps/wall.txt", ARENA)
                g.remove_file("players.fvs")
                g.start()
                open_versus(g)
                g.tap(Keys.ENTER)
                g.wait_screen(lambda im: clock_of(im) is not None, timeout=10, what="the match")
                time.sleep(3.0)
                self.assertTrue(g.running())
                began = time.monotonic()
                if number is None:
                    g.close_window()
                else:
                    os.kill(g.pid, number)
                self.assertEqual(g.wait_exit(timeout=10), 0)
                print(f"{name} 3 s into the match: the game ended in "
                      f"{time.monotonic() - began:.2f} s")

                with open(os.path.join(g.root, "stderr.txt"), errors="replace") as f:
                    self.assertNotIn("Shutting down Allegro due to signal", f.read())
                log = g.log_text()
                for line in ("GameState shutting down...", "allegro_exit() succeeded.",
                             "GameState shut down.", "'Ferrovox' log finished"):
                    self.assertIn(line, log)
                self.assertTrue(log.rstrip().endswith("log finished"), log[-300:])
                if number is not None:
                    self.assertIn("asked to stop by %s: the game ended as when its window is "
                                  "closed" % name, log)

                replay = g.path("replays/last.fvr")
                self.assertTrue(os.path.exists(replay), log[-2000:])
                with open(replay, "rb") as f:
                    self.assertEqual(f.read()[-1], ENDING_QUIT)
                sim = subprocess.run(["./ferrovox-sim", "--replay", replay, "--every", "1000000"],
                                     cwd=g.dir, capture_output=True, text=True, timeout=60)
                self.assertEqual(sim.returncode, 0, sim.stderr)
                self.assertRegex(sim.stdout, r"result over 0 timeup 0 winner -1 flawless 0 "
                                             r"updates \d+\n$")
                updates = int(sim.stdout.split()[-1])
                self.assertGreater(updates, 60)  # some 3 s at 30 updates a second

                # The players file is whole: the two people and the computer.
                table = players(g)
                self.assertIn("Player One", table)
                self.assertIn("Player Two", table)
                self.assertEqual(settings(g)["alone.level"], "veteran")
                g.start()
                g.wait_menu()
                self.assertIn("Scoreboard file successfully read.", g.log_text())
                g.tap(Keys.ESC)
                self.assertEqual(g.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
