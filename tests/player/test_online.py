"""The ladder as players meet it in the game: two real games under Xvfb and
a runner, each behind a home router of the kernel's own NAT (network
namespaces made and removed by tests/net/run_routers.py's World; root only,
nothing leaves the machine), ferrovox-meet and ferrovox-ladder in the
"internet" namespace, real key presses:

- Gina's game opens the network screen's Online entry: it goes online with
  her name (the key file made in her folder, private) and shows her rating.
- Vera's game, behind the same router, opens the list of live matches.
- Gina chooses Quick match; a runner (Rob, a computer driver) queues too;
  the ladder pairs them and the match plays through the meeting service on
  the arena the ladder drew, with its tuning.
- Vera's list shows the live match (names, ratings, arena, time); she
  watches it in the match view, a couple of seconds behind, to its end.
- Gina's results screen, then her Online screen, show the rating change the
  ladder decided, the one stored in its database and the one the runner was
  told of.
- Then Gina hosts an unrated duel over the internet (she allows watching:
  ladder.watchable is on by default), the runner joins it by its room code,
  and Vera watches it by typing that code on her Online screen.
"""

import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import json
import unittest

from harness import PLAIN, WHITE, YELLOW, Game, Keys, is_results_frame, wait_until
from test_match import clock_of, constants, read_text, shows_text
from test_network import shows_anywhere
from test_network_routers import large_code, open_network_choice

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "net"))
import run_routers  # noqa: E402  (the routers and namespaces)

LIGHT_GREEN = (128, 255, 148)  # the verdict's line
LADDER_PORT = 27600
HTTP_PORT = 27680
ARENA = "open_ground.txt"
ONLINE_ENTRY = "Online: quick match, live matches, the ladder"
WATCH_HINT = "(watching live, a couple of seconds behind: esc goes back)"  # under the clock


def find_line(img, lengths, pattern, colour, top=240, bottom=360):
    """The first centred line of one of the lengths, in colour, that matches."""
    for y in range(top, bottom):
        for length in lengths:
            text = read_text(img, 400, y, length, colour)
            if pattern.match(text):
                return text
    return None


class OnlineLadder(unittest.TestCase):
    def test_a_quick_match_against_a_runner_watched_live_from_a_third_game(self):
        why = run_routers.can_run()
        if why:
            self.skipTest(why)
        if not shutil.which("turnserver"):
            self.skipTest("coturn's turnserver is not installed")
        game_dir = os.environ["FERROVOX_GAME_DIR"]
        work = tempfile.mkdtemp(prefix="ferrovox-online-")
        world = run_routers.World()
        services = []
        runner = None
        try:
            world.build("mapping", "mapping")
            watcher_ns = world.third_player(world.tag + "ra")
            service = "%s:%d" % (run_routers.SERVICE, run_routers.MEET_PORT)
            ladder_at = "%s:%d" % (run_routers.SERVICE, LADDER_PORT)
            arenas = os.path.join(work, "arenas")
            os.mkdir(arenas)
            shutil.copy(os.path.join(game_dir, "maps", ARENA), arenas)
            # A 20-second match keeps the test short; the ladder hands its
            # tuning to the pair.
            tuning = os.path.join(work, "tuning.cfg")
            with open(tuning, "w") as f:
                f.write(constants(logicFramesPerMatch="600"))
            database = os.path.join(work, "ladder.sqlite")
            services.append(subprocess.Popen(
                ["ip", "netns", "exec", world.internet, os.path.join(game_dir, "ferrovox-meet"),
                 "--listen", service, "--relay-port", str(run_routers.RELAY_PORT),
                 "--relay-ports", "%d-%d" % (run_routers.RELAY_MIN, run_routers.RELAY_MAX)],
                stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT))
            ladder_log = open(os.path.join(work, "ladder.out"), "w")
            services.append(subprocess.Popen(
                ["ip", "netns", "exec", world.internet, os.path.join(game_dir, "ferrovox-ladder"),
                 "--listen", ladder_at, "--meet", service, "--database", database,
                 "--recordings", os.path.join(work, "recordings"), "--arenas", arenas,
                 "--tuning", tuning, "--report-wait", "6", "--no-clips",
                 "--http", "127.0.0.1:%d" % HTTP_PORT],
                stdout=ladder_log, stderr=subprocess.STDOUT))
            time.sleep(1.0)  # coturn and the ladder up
            with open(os.path.join(work, "ladder.out")) as f:
                self.assertIsNone(services[1].poll(), f.read())

            with Game(time_limit=300, wrapper=("ip", "netns", "exec", world.a)) as gina, \
                    Game(time_limit=300, wrapper=("ip", "netns", "exec", watcher_ns)) as vera:
                for g, name in ((gina, "Gina"), (vera, "Vera")):
                    g.write_file("settings.cfg", "net.meetingService = %s\nladder.server = %s\n"
                                 % (service, ladder_at))
                    g.write_file("players.fvs", "0 0 0 %-16s\n0 0 0 %-16s\n" % (name, "Zora"))
                    g.remove_file("ladder.key")
                # Gina's own duels: short, decided by the first hit.
                gina.write_file("constants.cfg", constants(logicFramesPerMatch="600",
                                                           damagePerHit="100.000000"))
                gina.start()
                vera.start()

                # Online: the name and the rating of a new player.
                for g, name in ((gina, "Gina"), (vera, "Vera")):
                    open_network_choice(g, ONLINE_ENTRY)
                    g.wait_screen(lambda im, n=name: shows_anywhere(
                        im, "%s: rating 1500.0?, 0 rated matches" % n, WHITE), timeout=20,
                        what=name + "'s rating")
                gina.screenshot("gina-online")
                key = gina.path("ladder.key")
                self.assertTrue(os.path.exists(key), "the key file is made on going online")
                self.assertEqual(os.stat(key).st_mode & 0o777, 0o600)

                # Vera at the list of live matches: none yet.
                vera.tap(Keys.DOWN)
                vera.wait_screen(lambda im: shows_anywhere(im, "Watch a live match", YELLOW),
                                 timeout=5, what="Watch a live match chosen")
                vera.tap(Keys.ENTER)
                vera.wait_screen(lambda im: shows_anywhere(
                    im, "no live match to watch just now", PLAIN), timeout=10,
                    what="the empty list of live matches")

                # Gina queues; the runner queues; they are paired.
                gina.tap(Keys.ENTER)
                gina.wait_screen(lambda im: find_line(
                    im, (45, 46), re.compile(r"^waiting for an opponent near your rating: \d+ s$"),
                    YELLOW) is not None, timeout=10, what="Gina waiting")
                runner = subprocess.Popen(
                    ["ip", "netns", "exec", world.b, os.path.join(game_dir, "ferrovox-sim"),
                     "--ladder", ladder_at, "--name", "Rob", "--key", os.path.join(work, "rob.key"),
                     "--green-ai", "ace", "--ai-seed", "3", "--every", "30", "--ladder-wait", "90"],
                    cwd=game_dir, stdout=open(os.path.join(work, "rob.out"), "w"),
                    stderr=open(os.path.join(work, "rob.err"), "w"))

                # Vera sees the match in the list and watches it.
                entry = re.compile(r"^(Gina|Rob) \(1500\) against (Rob|Gina) \(1500\), \d:\d\d, "
                                   r"%s$" % re.escape(ARENA))
                length = len("Gina (1500) against Rob (1500), 0:00, %s" % ARENA)
                vera.wait_screen(lambda im: find_line(im, (length,), entry, YELLOW),
                                 timeout=60, what="the live match listed")
                vera.screenshot("vera-live-list")
                vera.tap(Keys.ENTER)
                vera.wait_screen(lambda im: clock_of(im) is not None and
                                 shows_text(im, 400, 26, WATCH_HINT, WHITE), timeout=20,
                                 what="the watched match in the match view, said to be watched")
                vera.screenshot("vera-watching")

                # Gina's match ends: her results screen shows the rating change
                # once the ladder has played the recordings back; ENTER goes back
                # to her Online screen, which shows it too.
                verdict = re.compile(r"^rated: your rating 1500\.0 -> (\d+\.\d) \(([+-]\d+\.\d)\)$")
                verdict_lengths = range(41, 47)
                gina.wait_screen(is_results_frame, timeout=120, what="Gina's results screen")
                results = gina.wait_screen(
                    lambda im: find_line(im, verdict_lengths, verdict, LIGHT_GREEN, 400, 416),
                    timeout=60, what="the rating change on Gina's results screen")
                gina.screenshot("gina-results")
                self.assertTrue(shows_anywhere(results, "--- RESULTS ---", YELLOW, 200, 300))
                on_results = find_line(results, verdict_lengths, verdict, LIGHT_GREEN, 400, 416)
                gina.tap(Keys.ENTER)
                shown = gina.wait_screen(
                    lambda im: find_line(im, verdict_lengths, verdict, LIGHT_GREEN),
                    timeout=20, what="the rating change on Gina's Online screen")
                gina.screenshot("gina-verdict")
                line = find_line(shown, verdict_lengths, verdict, LIGHT_GREEN)
                self.assertEqual(line, on_results)
                after = float(verdict.match(line).group(1))
                self.assertEqual(runner.wait(60), 0, open(os.path.join(work, "rob.err")).read())
                rob = open(os.path.join(work, "rob.out")).read()
                self.assertIn("ladder change rating", rob)
                db = sqlite3.connect(database)
                try:
                    (stored,) = db.execute("SELECT rating FROM players WHERE name = 'Gina'").fetchone()
                    (state,) = db.execute("SELECT state FROM matches").fetchone()
                finally:
                    db.close()
                self.assertEqual(state, "rated")
                self.assertAlmostEqual(after, stored, delta=0.05)
                account = "Gina: rating %.1f?, 1 rated matches" % stored
                self.assertTrue(shows_anywhere(shown, account, WHITE), account)

                # Vera watched it to its end and is back at the list.
                vera.wait_screen(lambda im: shows_anywhere(im, "Watch a live match", WHITE),
                                 timeout=60, what="Vera back at the list after the match")
                self.assertIn("online: watching", vera.log_text())

                # An unrated duel Gina hosts over the internet, watched by its code.
                gina.tap(Keys.ESC)
                for _ in range(4):
                    if shows_anywhere(gina.screenshot(), "Host over the internet", YELLOW):
                        break
                    gina.tap(Keys.UP)
                    time.sleep(0.3)
                gina.wait_screen(lambda im: shows_anywhere(im, "Host over the internet", YELLOW),
                                 timeout=5, what="Host over the internet")
                gina.tap(Keys.ENTER)
                shown = gina.wait_screen(lambda im: large_code(im) is not None, timeout=20,
                                         what="the room code on Gina's screen")
                code = large_code(shown)
                guest = subprocess.Popen(
                    ["ip", "netns", "exec", world.b, os.path.join(game_dir, "ferrovox-sim"),
                     "--net-join-room", service, code, "--name", "Rob", "--red-ai", "veteran",
                     "--ai-seed", "5", "--every", "30"],
                    cwd=game_dir, stdout=open(os.path.join(work, "duel.out"), "w"),
                    stderr=open(os.path.join(work, "duel.err"), "w"))
                try:
                    gina.wait_screen(lambda im: shows_anywhere(
                        im, "press enter to start the match", YELLOW), timeout=30,
                        what="the runner in Gina's room")
                    gina.tap(Keys.ENTER)
                    # Listed live once it has begun (the ladder's JSON says so).
                    def listed():
                        out = subprocess.run(
                            ["ip", "netns", "exec", world.internet, "python3", "-c",
                             "import urllib.request,sys;sys.stdout.write(urllib.request.urlopen("
                             "'http://127.0.0.1:%d/api/live',timeout=5).read().decode())" % HTTP_PORT],
                            capture_output=True, text=True).stdout
                        try:
                            return [m for m in json.loads(out)["live"] if m["code"] == code]
                        except ValueError:
                            return []
                    live = wait_until(listed, 30, interval=0.3, what="the duel listed live")
                    self.assertTrue(live and live[0]["green"] == "Gina" and live[0]["red"] == "Rob",
                                    live)
                    vera.tap(Keys.UP)  # from the first entry up to the room code field
                    vera.type_text(code.lower())
                    vera.tap(Keys.ENTER)
                    vera.wait_screen(lambda im: clock_of(im) is not None and
                                     shows_text(im, 400, 26, WATCH_HINT, WHITE), timeout=20,
                                     what="the unrated duel in Vera's match view")
                    vera.screenshot("vera-watching-duel")
                    # ESC leaves the watching while the duel goes on.
                    vera.tap(Keys.ESC)
                    vera.wait_screen(lambda im: shows_anywhere(im, "Watch a live match", WHITE),
                                     timeout=10, what="Vera back at the list at her ESC")
                    self.assertIn("online: left watching " + code, vera.log_text())
                    self.assertEqual(guest.wait(120), 0, open(os.path.join(work, "duel.err")).read())
                finally:
                    if guest.poll() is None:
                        guest.kill()
                        guest.wait()
                self.assertIn("network: spectators may watch through", gina.log_text())
                self.assertEqual(vera.log_text().count("online: watching"), 2)
                db = sqlite3.connect(database)
                try:
                    self.assertEqual(db.execute("SELECT COUNT(*) FROM matches").fetchone()[0], 1,
                                     "the unrated duel is no ladder match")
                finally:
                    db.close()
        finally:
            if runner is not None and runner.poll() is None:
                runner.kill()
                runner.wait()
            for s in services:
                s.terminate()
            for s in services:
                try:
                    s.wait(10)
                except subprocess.TimeoutExpired:
                    s.kill()
            world.close()
            if os.environ.get("FERROVOX_KEEP_TMP"):
                print("kept:", work)
            else:
                shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
