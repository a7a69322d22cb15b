"""Two real games on one machine play a network match, each under its own
Xvfb, through the test relay (tests/net/relay.py: 60 ms round trip, jitter,
loss and duplication, loopback only), with real key presses on both:

- `ferrovox --host PORT` and `ferrovox --join 127.0.0.1:PORT` open the
  network screen; once the guest is in, both show the host's arena and the
  host is asked to start; ENTER on the host starts the match on both.
- The host's lever key moves the green tank on both screens and the guest's
  lever key moves the red tank on both screens (the tanks' start cells,
  read from screenshots).
- The host's tuning is used by both (one hit decides: damagePerHit 100 only
  in the host's constants.cfg): green's fire ends the match, and both screens
  show the same result line.
- After the run-out both are back at the network screen, and each computer's
  own players.fvs counts the result under the names shown: the host's green
  player and the guest's red player ("Dan", from the guest's file).

And a fault as the host's player meets it: the guest joins through the
main menu (Network Match, Join a match, the address typed), then its game is
killed in the middle of a match; the host waits for it to come back and after 20 s
shows "connection lost", is back
at the network screen waiting for a guest, and players.fvs is unchanged. The
host's port is open while the network screen is up and closed once it is left.
"""

import os
import signal
import socket
import subprocess
import sys
import time
import unittest

from harness import (PLAIN, EXIT_GAME, MENU_NETWORK_GAME, MENU_OPTIONS, YELLOW, Game, Keys,
                     is_menu_frame, is_results_frame, menu_selection)
from test_match import (DATA, WIN_LINE, constants, players, read_text, shows_text)

HERE = os.path.dirname(os.path.abspath(__file__))
RELAY = os.path.join(HERE, "..", "net", "relay.py")


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def port_in_use(port):
    """Whether a program holds the UDP port (binding it here fails)."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    try:
        s.bind(("0.0.0.0", port))
        return False
    except OSError:
        return True
    finally:
        s.close()


def shows_anywhere(img, text, colour, top=240, bottom=360):
    """The text centred on the screen on any row between top and bottom."""
    return any(shows_text(img, 400, y, text, colour) for y in range(top, bottom))


# Where each tank stands at the start of a match on the duel arena (its
# start cells, as drawn).
GREEN_CELL = (256, 320, 287, 351)
RED_CELL = (512, 320, 543, 351)


def choose_entry(game, entry, presses=6):
    """On the network screen's choice: moves down to `entry` (one entry per
    press) and takes it."""
    for _ in range(presses):
        if shows_anywhere(game.screenshot(), entry, YELLOW):
            break
        game.tap(Keys.DOWN)
        time.sleep(0.3)
    game.wait_screen(lambda im: shows_anywhere(im, entry, YELLOW), timeout=5, what=entry)
    game.tap(Keys.ENTER)


def moved(first, later, box):
    return not first.crop(box).same(later.crop(box))


def prepare_match(host, guest):
    """The files play_one_match expects, before the start: the duel arena
    alone on both, the host's one-hit tuning, no players.fvs on the host
    (its default players) and the guest's "Cleo" and "Dan"."""
    for g in (host, guest):
        g.clear_dir("maps")
        with open(os.path.join(DATA, "match_arenas", "duel.txt")) as f:
            g.write_file("maps/duel.txt", f.read())
        g.remove_file("players.fvs")
    host.write_file("constants.cfg", constants(damagePerHit="100.000000"))
    guest.write_file("constants.cfg", constants())
    guest.write_file("players.fvs", "0 0 0 %-16s\n0 0 0 %-16s\n" % ("Cleo", "Dan"))


def play_one_match(test, host, guest, meanwhile=None):
    """Both games at the host's lobby (the host's arena duel.txt): ENTER on the
    host starts the match; each player's lever key moves its tank on both
    screens; green fires until the host's one-hit tuning decides; both show the
    same result line, are back at the network screen, and each players.fvs
    counts the result (the host's green "Player One", the guest's red "Dan").
    `meanwhile`, when given, is called once the match shows on both screens,
    before any key moves a tank (what befalls the match there, it plays on)."""
    # Both in the lobby: the arena on both, the host asked to start.
    host.wait_screen(lambda im: shows_anywhere(im, "press enter to start the match",
                                               YELLOW), timeout=30,
                     what="the host's lobby")
    lobby = guest.wait_screen(
        lambda im: shows_anywhere(im, "waiting for the host to start the match",
                                  YELLOW), timeout=30, what="the guest's lobby")
    test.assertTrue(shows_anywhere(lobby, "arena: duel.txt", PLAIN))
    test.assertTrue(shows_anywhere(host.screenshot(), "arena: duel.txt", PLAIN))

    host.tap(Keys.ENTER)
    starts = []
    for g in (host, guest):
        starts.append(g.wait_screen(
            lambda im: not shows_anywhere(im, "arena: duel.txt", PLAIN),
            timeout=20, what="the match"))
    time.sleep(1.0)
    firsts = [host.screenshot("host-start"), guest.screenshot("guest-start")]
    if meanwhile:
        meanwhile()

    # The host's lever: the green tank leaves its cell on both screens,
    # the red one stays.
    host.tap("d")
    for g, first in zip((host, guest), firsts):
        g.wait_screen(lambda im: moved(first, im, GREEN_CELL), timeout=10,
                      what="the green tank moving")
    for g, first in zip((host, guest), firsts):
        test.assertFalse(moved(first, g.screenshot(), RED_CELL),
                         "the red tank moved without its key")
    host.tap("d")  # back to neutral: it stops

    # The guest's lever (either key set): the red tank on both screens.
    guest.tap("l")
    for g, first in zip((host, guest), firsts):
        g.wait_screen(lambda im: moved(first, im, RED_CELL), timeout=10,
                      what="the red tank moving")
    guest.tap("l")

    # Green fires until the match is decided (the host's tuning: one hit).
    host.key_down("e")
    try:
        ends = [g.wait_screen(lambda im: read_text(im, 400, 60, 8, (255, 255, 255))
                              .strip() != "" and "wins" in read_text(
                                  im, 400, 60, len(WIN_LINE), (255, 255, 255)),
                              timeout=40, what="the end box")
                for g in (host, guest)]
    finally:
        host.key_up("e")
    lines = [read_text(im, 400, 60, len(WIN_LINE), (255, 255, 255)) for im in ends]
    test.assertEqual(lines[0], lines[1])
    test.assertIn("Player One wins", lines[0])

    # After the run-out: the results on both, then (ESC on one, ENTER on the
    # other) back at the network screen, the result counted.
    for g in (host, guest):
        g.wait_screen(is_results_frame, timeout=30, what="the results screen")
    host.tap(Keys.ESC)
    guest.tap(Keys.ENTER)
    host.wait_screen(lambda im: shows_anywhere(im, "press enter to start the match",
                                               YELLOW), timeout=30,
                     what="the host back at the network screen")
    guest.wait_screen(
        lambda im: shows_anywhere(im, "waiting for the host to start the match",
                                  YELLOW), timeout=30,
        what="the guest back at the network screen")
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if "Dan" in players(host) and "Player One" in players(guest):
            break
        time.sleep(0.2)
    hosts = players(host)
    guests = players(guest)
    test.assertEqual(hosts["Player One"], (1, 1, 1))
    test.assertEqual(hosts["Dan"], (0, 0, 1))
    test.assertEqual(hosts["Player Two"], (0, 0, 0))
    test.assertEqual(guests["Player One"], (1, 1, 1))
    test.assertEqual(guests["Dan"], (0, 0, 1))
    test.assertEqual(guests["Cleo"], (0, 0, 0))


class NetworkMatch(unittest.TestCase):
    def test_two_games_play_one_match_through_the_relay(self):
        host_port = free_udp_port()
        relay_port = free_udp_port()
        while relay_port == host_port:
            relay_port = free_udp_port()
        relay = subprocess.Popen(
            [sys.executable, RELAY, "--listen", str(relay_port), "--to", str(host_port),
             "--rtt", "60", "--jitter", "10", "--loss", "0.02", "--dup", "0.01",
             "--reorder", "0.02", "--seconds", "240"], stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True)
        relay.stdout.readline()  # listening
        try:
            with Game(time_limit=240) as host, Game(time_limit=240) as guest:
                prepare_match(host, guest)
                host.start(args=["--host", host_port])
                guest.start(args=["--join", "127.0.0.1:%d" % relay_port])

                play_one_match(self, host, guest)

                # Each game recorded the match like a local one: both replays
                # play back (every recorded hash agreeing) to the same result
                # and the same hashes.
                played = []
                for g in (host, guest):
                    sim = subprocess.run(["./ferrovox-sim", "--replay", "replays/last.fvr",
                                          "--every", "100000", "--hash-every", "300"],
                                         cwd=g.dir, capture_output=True, text=True, timeout=120)
                    self.assertEqual(sim.returncode, 0, sim.stderr)
                    self.assertRegex(sim.stdout,
                                     r"\nresult over 1 timeup 0 winner 0 flawless 1 updates \d+\n$")
                    played.append([l for l in sim.stdout.splitlines()
                                   if l.startswith(("hash", "result"))])
                self.assertEqual(played[0], played[1])

                # ESC steps back: the guest to its address, to the choice and to
                # the main menu; the host to the choice and the main menu. ESC
                # there ends the game.
                for g, steps in ((guest, 3), (host, 2)):
                    for _ in range(steps):
                        self.assertFalse(is_menu_frame(g.screenshot()))
                        g.tap(Keys.ESC)
                        time.sleep(0.5)
                    g.wait_menu(timeout=15)
                    g.tap(Keys.ESC)
                    self.assertEqual(g.wait_exit(), 0)
        finally:
            relay.terminate()
            relay.wait(timeout=10)


    def test_the_guest_killed_mid_match_is_a_lost_connection_on_the_host(self):
        port = free_udp_port()
        with Game(time_limit=120) as host, Game(time_limit=120) as guest:
            for g in (host, guest):
                g.clear_dir("maps")
                with open(os.path.join(DATA, "match_arenas", "duel.txt")) as f:
                    g.write_file("maps/duel.txt", f.read())
            host.start(args=["--host", port])
            guest.start()
            guest.wait_menu()
            guest.press_until(Keys.UP, lambda im: menu_selection(im) == EXIT_GAME,
                              what="Exit Game")
            guest.press_until(Keys.UP, lambda im: menu_selection(im) == MENU_OPTIONS,
                              what="Options")
            guest.press_until(Keys.UP, lambda im: menu_selection(im) == MENU_NETWORK_GAME,
                              what="Network Game")
            guest.tap(Keys.ENTER)
            guest.wait_screen(lambda im: shows_anywhere(im, "Host a match", YELLOW), timeout=10,
                              what="the network screen")
            guest.press_until(Keys.DOWN, lambda im: shows_anywhere(im, "Join a match", YELLOW),
                              what="Join a match")
            guest.tap(Keys.ENTER)
            guest.wait_screen(lambda im: not shows_anywhere(im, "Join a match", YELLOW),
                              timeout=10, what="the address field")
            guest.type_text("127.0.0.1:%d" % port)
            guest.tap(Keys.ENTER)
            host.wait_screen(lambda im: shows_anywhere(im, "press enter to start the match",
                                                       YELLOW), timeout=30, what="the lobby")
            before = host.read_file("players.fvs")
            host.tap(Keys.ENTER)
            guest.wait_screen(lambda im: not shows_anywhere(im, "arena: duel.txt", PLAIN),
                              timeout=20, what="the match on the guest")
            host.wait_screen(lambda im: not shows_anywhere(im, "arena: duel.txt", PLAIN),
                             timeout=20, what="the match on the host")
            time.sleep(1.5)
            guest.proc.kill()
            killed = time.monotonic()
            # The match waits 20 s for the other game to be heard again,
            # and says so.
            host.wait_screen(lambda im: shows_text(im, 400, 296, "reconnecting ...",
                                                   (255, 255, 255)),
                             timeout=5, what="the reconnecting band")
            host.wait_screen(lambda im: shows_text(im, 400, 296, "connection lost",
                                                   (255, 255, 255)),
                             timeout=26, what="the connection lost band")
            self.assertGreaterEqual(time.monotonic() - killed, 19.0)
            self.assertLessEqual(time.monotonic() - killed, 23.0)
            self.assertIn("network: reconnecting", host.log_text())
            host.wait_screen(lambda im: shows_anywhere(im, "waiting for a guest to join ...",
                                                       YELLOW), timeout=10,
                             what="the host back at the network screen")
            self.assertEqual(host.read_file("players.fvs"), before)
            self.assertIn("network: connection lost", host.log_text())
            # The updates both games had agreed on are kept as a replay.
            sim = subprocess.run(["./ferrovox-sim", "--replay", "replays/last.fvr", "--every",
                                  "100000"], cwd=host.dir, capture_output=True, text=True,
                                 timeout=120)
            self.assertEqual(sim.returncode, 0, sim.stderr)
            self.assertRegex(sim.stdout, r"\nresult over 0 timeup 0 winner -1 flawless 0 "
                                         r"updates \d+\n$")
            # The port is open while the network screen is up, closed once it is left.
            self.assertTrue(port_in_use(port))
            host.tap(Keys.ESC)
            time.sleep(0.5)
            host.tap(Keys.ESC)
            host.wait_menu(timeout=15)
            self.assertFalse(port_in_use(port))
            host.tap(Keys.ESC)
            self.assertEqual(host.wait_exit(), 0)

    def runner_guest(self, host, port, extra=()):
        return subprocess.Popen(["./ferrovox-sim", "--net-join", "127.0.0.1:%d" % port,
                                 "--name", "Runner"] + list(extra), cwd=host.dir,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)

    def start_with_runner(self, host, port, extra=()):
        guest = self.runner_guest(host, port, extra)
        host.wait_screen(lambda im: shows_anywhere(im, "press enter to start the match", YELLOW),
                         timeout=30, what="the lobby")
        host.tap(Keys.ENTER)
        host.wait_screen(lambda im: not shows_anywhere(im, "arena: duel.txt", PLAIN),
                         timeout=20, what="the match on the host")
        return guest, time.monotonic()

    def test_a_hostile_or_stalled_guest_never_holds_the_host(self):
        port = free_udp_port()
        with Game(time_limit=200) as host:
            host.clear_dir("maps")
            with open(os.path.join(DATA, "match_arenas", "duel.txt")) as f:
                host.write_file("maps/duel.txt", f.read())
            host.start(args=["--host", port])
            guests = []
            try:
                # Every controls packet acknowledges updates never sent.
                guest, began = self.start_with_runner(host, port, ["--net-bad-ack"])
                guests.append(guest)
                host.wait_screen(lambda im: shows_text(im, 400, 296, "connection lost",
                                                       (255, 255, 255)),
                                 timeout=27, what="the connection lost band")
                took = time.monotonic() - began
                print("a hostile guest: connection lost after %.1f s" % took)
                # As silent as a guest gone away: the 20 s wait for a path back.
                self.assertLessEqual(took, 23.0)
                host.wait_screen(lambda im: shows_anywhere(im, "waiting for a guest to join ...",
                                                           YELLOW), timeout=10,
                                 what="the host back at the network screen")
                guest.wait(15)

                # A guest that stops answering: ESC twice leaves while the host
                # waits.
                guest, began = self.start_with_runner(host, port)
                guests.append(guest)
                time.sleep(1.0)
                guest.send_signal(signal.SIGSTOP)
                stopped = time.monotonic()
                host.leave_match()
                host.wait_screen(lambda im: shows_anywhere(im, "Host a match", YELLOW) or
                                 shows_anywhere(im, "waiting for a guest to join ...", YELLOW)
                                 or is_menu_frame(im), timeout=10, what="the match left")
                took = time.monotonic() - stopped
                print("ESC while waiting for a stopped guest: left after %.1f s" % took)
                # Left by ESC, not by the silence rule: no second lost connection.
                log = host.log_text()
                self.assertEqual(log.count("network: connection lost"), 1, log[-800:])
                self.assertLess(took, 3.0)
            finally:
                for g in guests:
                    if g.poll() is None:
                        g.send_signal(signal.SIGCONT)
                        g.kill()
                    g.communicate()
            for _ in range(3):  # back to the main menu, however deep the network screen is
                if is_menu_frame(host.screenshot()):
                    break
                host.tap(Keys.ESC)
                time.sleep(0.7)
            host.wait_menu(timeout=15)
            host.tap(Keys.ESC)
            self.assertEqual(host.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
