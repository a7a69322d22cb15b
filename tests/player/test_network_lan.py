"""Two real games on one local network find each other without an address
typed: two computers (network namespaces joined by one cable, 192.0.2.1 and
192.0.2.2/24, made and removed here with tests/net/run_routers.py's World;
root only, nothing leaves the machine), each game under its own Xvfb, with
real key presses:

- The guest opens the network screen's join page from the main menu: it
  says no game is heard yet.
- The host chooses "Host a match": within 2 s the guest's page lists the
  host's game (the host player's name, the arena, the address), highlighted.
- ENTER on the guest joins it; the match plays as in test_network (each
  lever moves its tank on both screens, green's fire decides, both
  players.fvs count the result).
- The guest leaves the host's lobby (ESC): back at its page, which lists the
  host again once it waits for a guest again; the host stops hosting (ESC)
  and its game leaves the guest's list at once (its end is said), long
  before the few seconds after which a game not heard is dropped.
"""

import os
import sys
import time
import unittest

from harness import PLAIN, YELLOW, Game, Keys
from test_network import play_one_match, prepare_match, shows_anywhere
from test_network_routers import open_network_choice

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "net"))
import run_routers  # noqa: E402  (namespaces and cables)

HOST_GAME = "Player One  duel.txt  192.0.2.1:27531"
LIST_TITLE = "Games on this network (name, arena, address):"
NONE_HEARD = "(none heard yet; a game hosted on this network shows here)"


def lists(img, text, colour):
    return shows_anywhere(img, text, colour, top=200, bottom=420)


class GamesOnThisNetwork(unittest.TestCase):
    def test_the_host_is_listed_within_2_s_and_enter_joins_it(self):
        why = run_routers.can_run()
        if why:
            self.skipTest(why)
        world = run_routers.World()
        try:
            home = world.ns("lh")
            other = world.ns("lg")
            world.link(home, "eth0", "192.0.2.1/24", other, "eth0", "192.0.2.2/24")
            with Game(time_limit=180, wrapper=("ip", "netns", "exec", home)) as host, \
                    Game(time_limit=180, wrapper=("ip", "netns", "exec", other)) as guest:
                prepare_match(host, guest)
                host.start()
                guest.start()

                open_network_choice(guest, "Join a match")
                guest.wait_screen(lambda im: lists(im, LIST_TITLE, PLAIN) and
                                  lists(im, NONE_HEARD, PLAIN), timeout=10,
                                  what="the join page, no game heard")

                open_network_choice(host, "Host a match")
                hosted = time.monotonic()
                host.wait_screen(lambda im: shows_anywhere(
                    im, "waiting for a guest to join ...", YELLOW), timeout=10,
                    what="the host waiting")
                guest.wait_screen(lambda im: lists(im, HOST_GAME, YELLOW), timeout=10,
                                  what="the host's game listed")
                took = time.monotonic() - hosted
                print("the host's game listed %.2f s after its ENTER" % took)
                guest.screenshot("guest-lists-the-host")
                self.assertLessEqual(took, 2.0)

                guest.tap(Keys.ENTER)
                play_one_match(self, host, guest)
                self.assertIn("network: hosting on port 27531", host.log_text())

                # The guest leaves the lobby: back at its page; the host
                # waits for a guest again and is listed again.
                guest.tap(Keys.ESC)
                host.wait_screen(lambda im: shows_anywhere(
                    im, "waiting for a guest to join ...", YELLOW), timeout=15,
                    what="the host waiting again")
                guest.wait_screen(lambda im: lists(im, HOST_GAME, YELLOW), timeout=10,
                                  what="the host listed again")

                # The host stops hosting: gone from the list at once.
                host.tap(Keys.ESC)
                stopped = time.monotonic()
                guest.wait_screen(lambda im: lists(im, NONE_HEARD, PLAIN), timeout=10,
                                  what="the host's game gone from the list")
                took = time.monotonic() - stopped
                print("the host's game left the list %.2f s after its ESC" % took)
                self.assertLess(took, 2.0)
        finally:
            world.close()


if __name__ == "__main__":
    unittest.main()
