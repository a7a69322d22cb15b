"""A game folder copied without its internet duel module (ferrovox-internet.so,
which holds libnice and everything it brings), as a player who copies only
the programs would have it:

- Choosing "Host over the internet" on the network screen tells the player
  which file is missing, in a message band, and the game stays on the network
  screen; the log says the same in English. Nothing is asked of the meeting
  service (none answers here) and nothing crashes.
- A match at a direct address still opens (the game started with --host waits
  for a guest), since it needs no module.
- The runner in that folder says the same and stops with status 1.
"""

import os
import subprocess
import time
import unittest

from harness import PLAIN, YELLOW, Game, Keys
from test_network import choose_entry, free_udp_port, shows_anywhere

MODULE = "ferrovox-internet.so"
MISSING = "internet matches need ferrovox-internet.so, which this game cannot find"
WHITE = (255, 255, 255)
# A meeting service that is never asked (a documentation address).
SERVICE = "192.0.2.1:27532"


class WithoutTheModule(unittest.TestCase):
    def test_the_player_is_told_what_is_missing(self):
        with Game(time_limit=90) as game:
            self.assertTrue(game.exists(MODULE), "the game folder should ship the module")
            game.remove_file(MODULE)
            game.write_file("settings.cfg", "net.meetingService = %s\n" % SERVICE)
            # A match at a direct address opens without the module.
            game.start(args=["--host", free_udp_port()])
            game.wait_screen(lambda im: shows_anywhere(im, "waiting for a guest to join ...",
                                                       YELLOW, 150, 450),
                             timeout=15, what="hosting at a direct address")

            # Back to the choice; over the internet the player is told.
            game.tap(Keys.ESC)
            game.wait_screen(lambda im: shows_anywhere(im, "Host a match", YELLOW, 150, 450) or
                             shows_anywhere(im, "Host a match", PLAIN, 150, 450),
                             timeout=10, what="the network screen's choice")
            choose_entry(game, "Host over the internet")
            game.wait_screen(lambda im: shows_anywhere(im, MISSING, WHITE), timeout=10,
                             what="the message naming the missing module")
            game.screenshot("missing-module")
            game.wait_log("network: " + MISSING)
            time.sleep(1.0)
            self.assertTrue(game.running(), "the game ended")
            self.assertTrue(shows_anywhere(game.screenshot(), "Host over the internet", YELLOW,
                                           150, 450), "not back at the choice")

            # The runner from the same folder.
            sim = subprocess.run(["./ferrovox-sim", "--net-host-room", SERVICE, "--arena",
                                  "maps/" + sorted(os.listdir(game.path("maps")))[0]],
                                 cwd=game.dir, capture_output=True, text=True, timeout=30)
            self.assertEqual(sim.returncode, 1, sim.stderr)
            self.assertIn("ferrovox-sim: " + MISSING, sim.stderr)


if __name__ == "__main__":
    unittest.main()
