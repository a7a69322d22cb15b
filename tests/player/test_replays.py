"""Replays as a player meets them: the real game under Xvfb, real key presses.

- A decisive match (green destroys red with one hit) is recorded into
  replays/ under a name with the date, the arena and the players, and as
  replays/last.fvr; the runner verifies the recording (every recorded state
  hash agrees) and prints the same result.
- The game folder already held 100 recordings: the 101st removes the oldest.
- Replays in the main menu lists the recordings newest first. ENTER plays the
  newest in the match view; RIGHT twice makes it 4x; it runs to the end and
  shows the same result line as the live match; ESC returns to the list.
  ENTER again and ESC during the playback returns to the list as well.
- An unreadable recording and one that does not play as recorded (made with
  other rock images) each show a clear message and the list again.
- Watching changes nothing in players.fvs.
- 100 recordings renamed my_best_000.fvr .. my_best_099.fvr (names that sort
  after any date): the match just played is kept, the log names it truly,
  and the oldest of the others goes.
- A recording whose header claims 2^31 - 1 updates at the normal rate (a
  674-byte file that once ran the runner for hours): the game refuses it
  with the reason when chosen, and so does ferrovox-sim --replay (for 2^31 as
  well), at once.
"""

import os
import re
import subprocess
import time
import unittest

from harness import (MENU_REPLAYS, PLAIN, WHITE, YELLOW, Game, Keys, is_menu_frame, leave_results,
                     menu_selection)
from test_match import (WIN_LINE, clock_of, prepare, play_decisive_match, read_text,
                        shows_text)

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN_REPLAY = os.path.join(HERE, "..", "golden", "match.fvr")

LIST_TITLE = "--- REPLAYS ---"
# The list's box starts under the tanks' panels (row 155): the title 6
# pixels below its top, the rows from 22 below it.
LIST_TITLE_Y = 155 + 6
LIST_FIRST_Y = 155 + 22
LIST_LEFT = 40
END_LINE = "END OF REPLAY (enter: results, esc: back)"


def is_list(img):
    return shows_text(img, 400, LIST_TITLE_Y, LIST_TITLE, YELLOW)


def list_line(img, row, colour, length=80):
    """The start of a list row as drawn (left-aligned at LIST_LEFT)."""
    from test_match import read_char
    return "".join(read_char(img, LIST_LEFT + 8 * i, LIST_FIRST_Y + 10 * row, colour)
                   for i in range(length))


def band_text(img):
    """The text of the message band, read at every possible centred length."""
    for n in range(90, 10, -1):
        text = read_text(img, 400, 296, n, WHITE)
        if "?" not in text.strip() and text.strip() and not text.startswith(" "):
            return text
    return None


def has_band(img):
    """The message band across the screen's middle (white edges at 285 and 314)."""
    return img.pixel(5, 286) == WHITE and img.pixel(795, 313) == WHITE


def list_again(img):
    return is_list(img) and not has_band(img)


def open_replays(test, game):
    img = game.wait_menu()
    while menu_selection(img) != MENU_REPLAYS:
        before = menu_selection(img)
        game.tap(Keys.DOWN)
        img = game.wait_screen(lambda im: is_menu_frame(im) and menu_selection(im) != before,
                               timeout=10, what="the next menu entry")
    game.tap(Keys.ENTER)
    return game.wait_screen(is_list, timeout=10, what="the Replays list")


def recorded_on(replay, date):
    """The replay's bytes with its recording date replaced (same length)."""
    at = 5 + 1 + replay[5]
    assert replay[at] == len(date)
    return replay[:at + 1] + date.encode() + replay[at + 1 + len(date):]


def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append(n & 0x7F | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def tuning_at(replay):
    """Where the replay's tuning values start (after its version, date and
    arena name)."""
    at = 5
    for _ in range(3):
        at += 1 + replay[at]
    return at


def claiming(replay, updates):
    """A recording with the replay's head (its tuning: 30 updates a second,
    9000 a match) whose update count claims `updates`, covered by one run of
    controls, no hashes, and a match left early."""
    at = tuning_at(replay)
    at += 78 + 4 + 4 + 8 + 475 + 4  # tuning, screen, generator, rock images, arena, starts
    for _ in range(2):  # the players: name, driver kind, label, seed
        at += 1 + replay[at]
        at += 1
        at += 1 + replay[at]
        at += 8
    return (replay[:at] + varint(updates) + varint(1) + varint((updates - 1) << 12) + varint(0)
            + bytes([0, 0, 0xFF, 0, 1]))


def record_at_an_absurd_rate(game):
    """A runner recording, in the game's folder, of a match at 2^31 - 1 updates
    a second and as long, both tanks firing every third update and turning
    their guns (thousands of smoke puffs make each update far dearer than the
    game's timer adds them): some four seconds of this machine's playing,
    measured first on a short run."""
    game.write_file("absurd.cfg", "logicUpdatesPerSecond = 2147483647\n"
                                  "logicFramesPerMatch = 2147483647\n"
                                  "reloadDelay = 3\nmaxParticles = 5000\n"
                                  "heatGainPerShot = 0\ndamagePerHit = 0\n")
    game.write_file("fire.script", "0 E down\n0 O down\n0 Q down\n0 U down\n")

    def record(updates):
        began = time.monotonic()
        subprocess.run(["./ferrovox-sim", "--arena", "maps/open_ground.txt", "--config",
                        "absurd.cfg", "--script", "fire.script", "--updates", str(updates),
                        "--every", str(updates), "--record", "absurd.fvr"],
                       cwd=game.dir, check=True, stdout=subprocess.DEVNULL, timeout=120)
        return time.monotonic() - began

    short = 10_000
    updates = max(short, int(4.0 * short / max(record(short), 1e-3)))
    record(updates)
    with open(game.path("absurd.fvr"), "rb") as f:
        recording = f.read()
    os.remove(game.path("absurd.fvr"))
    print(f"a recording of {updates} updates at 2^31-1 a second: {len(recording)} bytes")
    return recording


class Replays(unittest.TestCase):
    def test_a_match_is_recorded_verified_and_watched_to_the_end(self):
        with Game() as g:
            prepare(g, ["duel.txt"], damagePerHit="100.000000")
            # 100 recordings from before (copies of a runner recording, made
            # with other rock images); the oldest of them is removed by the
            # 101st, and the newest of them cannot be read.
            # Their recordings' own dates say 2001 as their names do: the
            # kept ones are the newest by date.
            with open(GOLDEN_REPLAY, "rb") as f:
                golden = f.read()
            for i in range(99):
                g.write_file("replays/2001-01-01_0000%02d_arena_Green-vs-Red.fvr" % i,
                             recorded_on(golden, "2001-01-01 00:%02d:%02d" % (i // 60, i % 60)))
            broken = g.write_file("replays/2001-01-01_000099_arena_Broken-vs-File.fvr",
                                  b"FVRY\x01\x04")
            # An unreadable file goes by its file's time.
            moment = time.mktime((2001, 1, 1, 0, 1, 39, 0, 0, -1))
            os.utime(broken, (moment, moment))
            g.start()

            play_decisive_match(self, g)
            after_match = g.read_file("players.fvs")

            names = sorted(n for n in os.listdir(g.path("replays")) if n != "last.fvr")
            self.assertEqual(len(names), 100, names[:3])
            self.assertNotIn("2001-01-01_000000_arena_Green-vs-Red.fvr", names)
            self.assertIn("2001-01-01_000001_arena_Green-vs-Red.fvr", names)
            newest = names[-1]
            self.assertRegex(newest, r"^\d{4}-\d\d-\d\d_\d{6}_duel_Player_One-vs-Player_Two\.fvr$")
            self.assertEqual(g.read_file("replays/" + newest, binary=True),
                             g.read_file("replays/last.fvr", binary=True))
            self.assertFalse([n for n in os.listdir(g.path("replays")) if n.endswith(".tmp")])

            # The runner plays the recording back: every hash agrees, and the
            # result is the one the players saw.
            sim = subprocess.run(["./ferrovox-sim", "--replay", "replays/last.fvr", "--every",
                                  "100000", "--hash-every", "300"], cwd=g.dir,
                                 capture_output=True, text=True, timeout=120)
            self.assertEqual(sim.returncode, 0, sim.stderr)
            self.assertRegex(sim.stdout, r"\nresult over 1 timeup 0 winner 0 flawless 1 updates \d+\n$")

            # The list: newest first, the new recording selected.
            img = open_replays(self, g)
            g.screenshot("list")
            first = list_line(img, 0, YELLOW)
            self.assertRegex(first, r"^\d{4}-\d\d-\d\d \d\d:\d\d  duel  Player One vs Player Two  "
                                    r"Player One wins \(flawless\)")
            self.assertTrue(list_line(img, 1, PLAIN).startswith(
                "2001-01-01_000099_arena_Broken-vs-File.fvr  (cannot be read)"))

            # Watch it at 4x to the end: the live match's result line.
            g.tap(Keys.ENTER)
            g.wait_screen(lambda im: clock_of(im) is not None, timeout=10, what="the playback")
            started = time.monotonic()
            g.tap(Keys.RIGHT)
            g.tap(Keys.RIGHT)
            g.wait_screen(lambda im: shows_text(im, 400, 36, "REPLAY 4x", YELLOW), timeout=5,
                          what="4x shown")
            end = g.wait_screen(lambda im: shows_text(im, 400, 36, END_LINE, YELLOW),
                                timeout=30, what="the end of the replay")
            watched = time.monotonic() - started
            g.screenshot("replay-end")
            self.assertEqual(read_text(end, 400, 60, len(WIN_LINE), WHITE), WIN_LINE)
            # The ten seconds of run-out alone took 2.5 s at 4x.
            self.assertLess(watched, 12.0)
            time.sleep(0.5)
            self.assertFalse(is_list(g.screenshot()))  # stays until ESC
            g.tap(Keys.ESC)
            g.wait_screen(is_list, timeout=10, what="the list after the end")

            # ESC during a playback returns to the list as well.
            g.tap(Keys.ENTER)
            g.wait_screen(lambda im: shows_text(im, 400, 36, "REPLAY 1x", YELLOW), timeout=10,
                          what="the second playback")
            g.tap(Keys.SPACE)
            g.wait_screen(lambda im: shows_text(im, 400, 36, "REPLAY 1x  PAUSED", YELLOW),
                          timeout=5, what="paused")
            g.tap(Keys.ESC)
            g.wait_screen(is_list, timeout=10, what="the list after ESC")

            # The unreadable one: its message, then the list again.
            g.tap(Keys.DOWN)
            g.tap(Keys.ENTER)
            band = g.wait_screen(lambda im: (band_text(im) or "").startswith("This replay"),
                                 timeout=10, what="the unreadable message")
            self.assertEqual(band_text(band),
                             "This replay cannot be read: byte 6: the file ends inside the game "
                             "version (truncated)")
            g.tap(Keys.ENTER)
            g.wait_screen(list_again, timeout=10, what="the list after the message")

            # Recorded with other rock images: it stops where it goes astray.
            g.tap(Keys.DOWN)
            g.tap(Keys.ENTER)
            g.wait_screen(lambda im: clock_of(im) is not None, timeout=10, what="the 3rd playback")
            g.tap(Keys.RIGHT)
            g.tap(Keys.RIGHT)
            band = g.wait_screen(lambda im: (band_text(im) or "").startswith("This replay"),
                                 timeout=90, what="the mismatch message")
            self.assertRegex(band_text(band), r"^This replay does not play as it was recorded "
                                              r"\(after update \d+\)\.$")
            g.tap(Keys.ENTER)
            g.wait_screen(list_again, timeout=10, what="the list after the mismatch")

            g.tap(Keys.ESC)
            g.wait_menu(timeout=10)
            self.assertEqual(g.read_file("players.fvs"), after_match)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            self.assertIn("match recorded: ./replays/" + newest, g.log_text())

    def test_the_match_just_played_survives_100_files_named_after_any_date(self):
        with Game() as g:
            prepare(g, ["duel.txt"], damagePerHit="100.000000")
            with open(GOLDEN_REPLAY, "rb") as f:
                golden = f.read()
            for i in range(100):
                g.write_file("replays/my_best_%03d.fvr" % i,
                             recorded_on(golden, "2001-01-01 00:%02d:%02d" % (i // 60, i % 60)))
            g.start()
            play_decisive_match(self, g)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            recorded = re.search(r"match recorded: \./replays/(\S+\.fvr)", g.log_text())
            self.assertIsNotNone(recorded, g.log_text())
            names = [n for n in os.listdir(g.path("replays")) if n != "last.fvr"]
            self.assertIn(recorded.group(1), names)
            self.assertEqual(len(names), 100)
            self.assertNotIn("my_best_000.fvr", names)  # the oldest by its date
            self.assertIn("my_best_099.fvr", names)

    def test_a_header_claiming_2_31_updates_is_refused_in_the_game_and_the_runner(self):
        with open(GOLDEN_REPLAY, "rb") as f:
            golden = f.read()
        with Game() as g:
            for updates in (2 ** 31 - 1, 2 ** 31):
                path = g.write_file("replays/claims_%d.fvr" % updates, claiming(golden, updates))
                began = time.monotonic()
                sim = subprocess.run(["./ferrovox-sim", "--replay", path], cwd=g.dir,
                                     capture_output=True, text=True, timeout=60)
                took = time.monotonic() - began
                self.assertNotEqual(sim.returncode, 0, sim.stdout[-300:])
                self.assertIn("%d updates" % updates if updates < 2 ** 31 else "more updates",
                              sim.stderr)
                self.assertLess(took, 5.0)
                print(f"runner, {updates} updates claimed: {sim.stderr.strip()} ({took:.2f} s)")
            g.remove_file("replays/claims_%d.fvr" % 2 ** 31)
            g.start()
            open_replays(self, g)
            g.tap(Keys.ENTER)
            band = g.wait_screen(lambda im: (band_text(im) or "").startswith("This replay"),
                                 timeout=10, what="the refusal")
            self.assertRegex(band_text(band), r"^This replay cannot be read: byte \d+: 2147483647 "
                                              r"updates, its tuning allows at most 9301$")
            g.tap(Keys.ENTER)
            g.wait_screen(list_again, timeout=10, what="the list after the refusal")
            g.tap(Keys.ESC)
            g.wait_menu(timeout=10)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)

    def test_a_recording_that_cannot_be_saved_is_said_on_the_screen(self):
        # A file where the replays' folder should be: nothing can be saved
        # in it, and the player is told after the match, not only the log.
        with Game() as g:
            prepare(g, ["duel.txt"], damagePerHit="100.000000")
            g.clear_dir("replays")
            os.rmdir(g.path("replays"))
            g.write_file("replays", "not a folder\n")
            g.start()
            g.wait_menu()
            g.tap(Keys.ENTER)
            g.wait_screen(lambda img: clock_of(img) is not None, timeout=10, what="the match")
            g.key_down("e")
            try:
                shown = g.wait_screen(
                    lambda im: band_text(im) == "! - The replay of this match was not saved - !",
                    timeout=45, what="the band about the replay")
            finally:
                g.key_up("e")
            leave_results(g)
            g.wait_menu(timeout=30)
            g.tap(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)
            self.assertRegex(g.log_text(), r"could not record the match: .*Not a directory")
            self.assertEqual(g.read_file("replays"), "not a folder\n")
            self.assertTrue(has_band(shown))

    def test_a_recording_at_an_absurd_rate_plays_and_answers_esc_and_the_close_button(self):
        # 2,147,483,647 updates a second for a match as long: a recording of
        # such a match plays as fast as the machine can; every batch of due
        # updates is cut short to draw a frame, and ESC and the close button
        # are seen within it.
        with Game() as g:
            absurd = record_at_an_absurd_rate(g)
            g.write_file("replays/absurd.fvr", absurd)
            g.start()
            open_replays(self, g)
            for leave in ("esc", "close"):
                g.tap(Keys.ENTER)
                g.wait_screen(lambda im: shows_text(im, 400, 36, "REPLAY 1x", YELLOW),
                              timeout=10, what="the recording playing")
                time.sleep(1.0)
                self.assertTrue(g.running())
                began = time.monotonic()
                if leave == "esc":
                    g.tap(Keys.ESC)
                    g.wait_screen(list_again, timeout=10, what="the list after ESC")
                    took = time.monotonic() - began
                    print(f"ESC during the playback at 2^31-1 updates a second: {took:.2f} s")
                    self.assertLess(took, 3.0)
                else:
                    g.close_window()
                    self.assertEqual(g.wait_exit(timeout=10), 0)
                    took = time.monotonic() - began
                    print(f"close button during the playback: the game ended in {took:.2f} s")
            self.assertRegex(g.log_text(), r"cannot keep up with logicUpdatesPerSecond = "
                                           r"2147483647: \d+ due updates dropped")


if __name__ == "__main__":
    unittest.main()
