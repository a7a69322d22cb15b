"""Two real games in two homes, each behind a router of the kernel's own NAT
(network namespaces made and removed by tests/net/run_routers.py's World;
root only, nothing leaves the machine), each under its own Xvfb, meeting
through ferrovox-meet in the "internet" namespace, with real key presses:

- Both players set the meeting service in settings.cfg (net.meetingService).
- The host chooses "Host over the internet" on the network screen (from the
  main menu) and its screen shows the room code, large; the test reads the
  code off the host's screen.
- The guest chooses "Join over the internet", types that code and presses
  ENTER; both reach the host's lobby and both screens say the path the
  routers allowed ("direct": these routers keep one mapping per socket).
- The match as in test_network: each player's lever moves its tank on both
  screens, green's fire decides it, and both players.fvs count the result.
- Behind routers that map per destination the path goes through the relay;
  the meeting service and its relay killed mid-match and started again (the
  same secret): "reconnecting ..." on both screens, a new path found, the band
  gone, and the match plays on to the same result on both.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from harness import (PLAIN, EXIT_GAME, MENU_NETWORK_GAME, MENU_OPTIONS, YELLOW, Game, Keys,
                     menu_selection)
from test_match import read_char, shows_text
from test_network import choose_entry, play_one_match, prepare_match, shows_anywhere

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "net"))
import run_routers  # noqa: E402  (the routers and namespaces)

CODE = re.compile(r"^[2-9A-HJ-NP-Z]{3}-[2-9A-HJ-NP-Z]{3}-[2-9A-HJ-NP-Z]{3}$")
LARGE = 3  # the room code is drawn three times the font's size


class _Scaled:
    """A character cell of text drawn LARGE times the size, read as 8x8."""

    def __init__(self, img, left, top):
        self.img, self.left, self.top = img, left, top

    def pixel(self, x, y):
        return self.img.pixel(self.left + LARGE * x + 1, self.top + LARGE * y + 1)


def large_code(img):
    """The room code as the host's screen shows it (centred, large), or None."""
    width = 11 * 8 * LARGE
    left = 400 - width // 2
    for top in range(240, 380):
        first = read_char(_Scaled(img, left, top), 0, 0, YELLOW)
        if first == "?":
            continue
        text = "".join(read_char(_Scaled(img, left + 8 * LARGE * i, top), 0, 0, YELLOW)
                       for i in range(11))
        if CODE.match(text):
            return text
    return None


def open_network_choice(game, entry):
    """From the main menu to the network screen's entry (selected)."""
    game.wait_menu()
    game.press_until(Keys.UP, lambda im: menu_selection(im) == EXIT_GAME, what="Exit Game")
    game.press_until(Keys.UP, lambda im: menu_selection(im) == MENU_OPTIONS, what="Options")
    game.press_until(Keys.UP, lambda im: menu_selection(im) == MENU_NETWORK_GAME,
                     what="Network Game")
    game.tap(Keys.ENTER)
    game.wait_screen(lambda im: shows_anywhere(im, "Host a match", YELLOW), timeout=10,
                     what="the network screen")
    choose_entry(game, entry, presses=4)


def start_service(world, game_dir, secret):
    """ferrovox-meet in the internet namespace, with the operator's secret (a
    service started again with it takes its rooms back)."""
    service = "%s:%d" % (run_routers.SERVICE, run_routers.MEET_PORT)
    meet = subprocess.Popen(
        ["ip", "netns", "exec", world.internet, os.path.join(game_dir, "ferrovox-meet"),
         "--listen", service, "--relay-port", str(run_routers.RELAY_PORT),
         "--relay-ports", "%d-%d" % (run_routers.RELAY_MIN, run_routers.RELAY_MAX),
         "--secret-file", secret],
        stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
    time.sleep(1.0)  # coturn up
    return meet


def stop(meet):
    if meet is not None and meet.poll() is None:
        meet.terminate()
        try:
            meet.wait(10)
        except subprocess.TimeoutExpired:
            meet.kill()
            meet.wait(5)


class InternetMatch(unittest.TestCase):
    def setUp(self):
        why = run_routers.can_run()
        if why:
            self.skipTest(why)
        self.game_dir = os.environ["FERROVOX_GAME_DIR"]
        self.world = run_routers.World()
        self.meet = None
        self.addCleanup(self.world.close)
        self.addCleanup(lambda: stop(self.meet))

    def secret_file(self):
        """The operator's secret, in a folder of this test's own."""
        folder = tempfile.mkdtemp(prefix="ferrovox-routers-secret-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "meet.secret")
        with open(path, "w") as f:
            f.write("player-routers-" + os.urandom(12).hex() + "\n")
        os.chmod(path, 0o600)
        return path

    def meet_in_the_lobby(self, host, guest, path):
        """The two homes' players meet by the room code (read off the host's
        screen, typed on the guest's) and both screens say the path."""
        service = "%s:%d" % (run_routers.SERVICE, run_routers.MEET_PORT)
        prepare_match(host, guest)
        for g in (host, guest):
            g.write_file("settings.cfg", "net.meetingService = %s\n" % service)
        host.start()
        guest.start()

        open_network_choice(host, "Host over the internet")
        shown = host.wait_screen(lambda im: large_code(im) is not None, timeout=20,
                                 what="the room code on the host's screen")
        host.screenshot("host-room-code")
        code = large_code(shown)
        self.assertTrue(shows_anywhere(shown, "Hosting over the internet", (255, 255, 255)))

        open_network_choice(guest, "Join over the internet")
        guest.wait_screen(lambda im: shows_anywhere(
            im, "Join over the internet: the room code on the host's screen", PLAIN),
            timeout=10, what="the code field")
        guest.type_text(code.lower())
        guest.tap(Keys.ENTER)

        for g in (host, guest):
            g.wait_screen(lambda im: shows_anywhere(
                im, "path through the routers: " + path, PLAIN), timeout=20,
                what="the path said")

    def test_two_homes_meet_by_the_room_code_and_play(self):
        self.world.build("mapping", "mapping")
        secret = self.secret_file()
        self.meet = start_service(self.world, self.game_dir, secret)
        with Game(time_limit=240, wrapper=("ip", "netns", "exec", self.world.a)) as host, \
                Game(time_limit=240, wrapper=("ip", "netns", "exec", self.world.b)) as guest:
            self.meet_in_the_lobby(host, guest, "direct")
            play_one_match(self, host, guest)
            host.screenshot("host-after")
            guest.screenshot("guest-after")
            self.assertIn("network: path direct", host.log_text())

    def test_the_relay_restarted_mid_match_pauses_both_and_the_match_goes_on(self):
        """Routers that map per destination: the path goes through the relay.
        Mid-match the meeting service and its relay crash and are started
        again (the same secret, as systemd would): both screens show
        "reconnecting ..." over the match standing still, both games find a
        new path through the relay started again, the band goes, and the
        match plays on to the same result on both, counted."""
        self.world.build("random", "random")
        secret = self.secret_file()
        self.meet = start_service(self.world, self.game_dir, secret)
        with Game(time_limit=240, wrapper=("ip", "netns", "exec", self.world.a)) as host, \
                Game(time_limit=240, wrapper=("ip", "netns", "exec", self.world.b)) as guest:
            self.meet_in_the_lobby(host, guest, "relayed")

            def band(im):
                return shows_text(im, 400, 296, "reconnecting ...", (255, 255, 255))

            def restart():
                self.meet.send_signal(signal.SIGKILL)
                self.meet.wait(5)
                killed = time.monotonic()
                self.assertTrue(self.world.relay_port_freed(), "the relay's port stayed taken")
                self.meet = start_service(self.world, self.game_dir, secret)
                for g, side in ((host, "host"), (guest, "guest")):
                    g.wait_screen(band, timeout=10, what="the reconnecting band on the " + side)
                host.screenshot("host-reconnecting")
                guest.screenshot("guest-reconnecting")
                for g, side in ((host, "host"), (guest, "guest")):
                    g.wait_screen(lambda im: not band(im), timeout=20,
                                  what="the match going on on the " + side)
                self.assertLess(time.monotonic() - killed, 20.0)

            play_one_match(self, host, guest, meanwhile=restart)
            for g in (host, guest):
                log = g.log_text()
                self.assertIn("network: path relayed", log)
                self.assertIn("network: reconnecting", log)
                self.assertRegex(log, r"network: new path 1: relayed")
                self.assertIn("the other game is heard again; the match goes on", log)


if __name__ == "__main__":
    unittest.main()
