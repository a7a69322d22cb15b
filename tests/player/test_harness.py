"""The harness itself, on stand-ins for the game: bare_window under the game's
window title, and tiny scripts with known exit codes. Every other player-level
test relies on what is checked here: displays of their own, real keys,
screenshots, the close message, exit codes, time limits, and that nothing the
harness started outlives it.
"""

import array
import os
import shutil
import struct
import tempfile
import time
import unittest
import zlib

from harness import WINDOW_TITLE, Game, HarnessError, HarnessTimeout, Image, Keys, Xvfb

BARE = os.environ.get("FERROVOX_BARE_WINDOW")
WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


class StandIn:
    """A game folder whose ./ferrovox is a shell script of our choosing."""

    def __init__(self, body):
        self.dir = tempfile.mkdtemp(prefix="ferrovox-standin-")
        path = os.path.join(self.dir, "ferrovox")
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body + "\n")
        os.chmod(path, 0o755)
        os.makedirs(os.path.join(self.dir, "maps"))
        with open(os.path.join(self.dir, "maps", "a.txt"), "w") as f:
            f.write("shipped\n")
        with open(os.path.join(self.dir, "errorLog.txt"), "w") as f:
            f.write("left over from an earlier run\n")

    def remove(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class HarnessCase(unittest.TestCase):
    def stand_in(self, body):
        s = StandIn(body)
        self.addCleanup(s.remove)
        return s.dir

    def window_stand_in(self):
        if not BARE or not os.access(BARE, os.X_OK):
            self.fail("FERROVOX_BARE_WINDOW must name the built bare_window program")
        return self.stand_in('exec "%s" --title "%s"' % (BARE, WINDOW_TITLE))


class Displays(HarnessCase):
    def test_each_xvfb_has_its_own_display_and_leaves_nothing_behind(self):
        with Xvfb() as a, Xvfb() as b:
            self.assertNotEqual(a.display, b.display)
            pids = (a.proc.pid, b.proc.pid)
            self.assertTrue(all(alive(p) for p in pids))
            self.assertTrue(os.path.exists("/tmp/.X%d-lock" % a.number))
        self.assertFalse(any(alive(p) for p in pids))
        self.assertFalse(os.path.exists("/tmp/.X%d-lock" % a.number))
        self.assertFalse(os.path.exists("/tmp/.X%d-lock" % b.number))


class MissingTools(HarnessCase):
    def test_no_xvfb_is_an_error_not_a_skip(self):
        empty = tempfile.mkdtemp(prefix="ferrovox-nopath-")
        self.addCleanup(os.rmdir, empty)
        saved = os.environ["PATH"]
        os.environ["PATH"] = empty
        try:
            game = Game(self.stand_in("exit 0"))
            with self.assertRaisesRegex(HarnessError, "Xvfb.*not installed"):
                with game:
                    pass
        finally:
            os.environ["PATH"] = saved
        self.assertFalse(os.path.exists(game.root))


class Files(HarnessCase):
    def test_game_folder_is_a_fresh_copy_that_tests_can_change(self):
        src = self.stand_in("exit 0")
        with Game(src, display=False) as g:
            self.assertNotEqual(g.dir, src)
            self.assertEqual(g.read_file("maps/a.txt"), "shipped\n")
            self.assertFalse(g.exists("errorLog.txt"))  # a run's own files stay behind
            g.clear_dir("maps")
            g.write_file("maps/b.txt", "ours\n")
            g.write_file("readme.txt", b"\xe9t\xe9\n")
            self.assertEqual(os.listdir(g.path("maps")), ["b.txt"])
            self.assertEqual(g.read_file("readme.txt", binary=True), b"\xe9t\xe9\n")
            g.remove_file("maps/*.txt")
            self.assertEqual(os.listdir(g.path("maps")), [])
            root = g.root
        self.assertFalse(os.path.exists(root))
        self.assertTrue(os.path.exists(os.path.join(src, "maps", "a.txt")))  # source untouched

    def test_a_game_folder_played_in_gives_every_test_a_fresh_game(self):
        # What make run and a match leave in the build's game folder: the log,
        # the players file, the tuning, keys, settings and display choice,
        # the recordings. Only what the game ships is copied.
        src = self.stand_in("exit 0")
        played = ["errorLog.txt", "errorLog.secondCopy.txt", "players.fvs", "players.fvs.tmp",
                  "constants.cfg", "controls.cfg", "settings.cfg", "display.cfg", "allegro.cfg",
                  "replays/2026-01-01-match.fvr", "replays/last.fvr"]
        shipped = ["maps/a.txt", "gfx/TANK.PCX", "sfx/boom.wav", "locale/de/LC_MESSAGES/ferrovox.mo",
                   "readme.txt", "readme.de.txt", "ferrovox-sim"]
        for rel in played + shipped:
            os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
            with open(os.path.join(src, rel), "w") as f:
                f.write("from the build folder\n")
        os.chmod(os.path.join(src, "ferrovox-sim"), 0o755)
        with Game(src, display=False) as g:
            for rel in shipped:
                self.assertTrue(g.exists(rel), rel)
            for rel in played:
                self.assertFalse(g.exists(rel), rel)
            self.assertFalse(g.exists("replays"))
            self.assertTrue(os.access(g.path("ferrovox"), os.X_OK))

    def test_folder_is_kept_when_the_test_fails_inside(self):
        src = self.stand_in("exit 0")
        with self.assertRaises(ZeroDivisionError):
            with Game(src, display=False) as g:
                root = g.root
                1 / 0
        self.assertTrue(os.path.isdir(root))
        shutil.rmtree(root)


class ExitCodes(HarnessCase):
    def test_exit_codes_as_the_shell_sees_them(self):
        for body, code in [("exit 0", 0), ("exit 255", 255), ("exit 254", 254),
                           ("kill -9 $$", 137)]:
            with self.subTest(body=body):
                with Game(self.stand_in(body), display=False) as g:
                    g.start()
                    self.assertEqual(g.wait_exit(), code)

    def test_environment_home_and_working_folder(self):
        body = 'printf "%s|%s|%s|%s" "$PWD" "$HOME" "${DISPLAY-none}" "$EXTRA" > seen.txt'
        with Game(self.stand_in(body), display=False, env={"EXTRA": "x1"}) as g:
            g.start()
            self.assertEqual(g.wait_exit(), 0)
            pwd, home, display, extra = g.read_file("seen.txt").split("|")
            self.assertEqual(os.path.realpath(pwd), os.path.realpath(g.dir))
            self.assertEqual(home, g.home)
            self.assertEqual((display, extra), ("none", "x1"))

    def test_time_limit_kills_a_game_that_does_not_end(self):
        with Game(self.stand_in("exec sleep 60"), display=False, time_limit=1) as g:
            g.start()
            pid = g.pid
            with self.assertRaises(HarnessError) as caught:
                g.wait_exit(timeout=20)
            self.assertIn("time limit", str(caught.exception))
            self.assertFalse(alive(pid))

    def test_waits_for_log_lines_and_files(self):
        body = 'sleep 0.3; echo "12:00:00 000000000001 [msg] hello" >> errorLog.txt; touch done'
        with Game(self.stand_in(body), display=False) as g:
            g.start()
            self.assertIn("[msg] hello", g.wait_log("hello", timeout=10))
            g.wait_file("done", timeout=10)
            with self.assertRaises(HarnessTimeout):
                g.wait_log("never written", timeout=0.3)
            self.assertEqual(g.wait_exit(), 0)


class WindowAndKeys(HarnessCase):
    def test_screenshot_keys_and_release_of_esc(self):
        with Game(self.window_stand_in()) as g:
            g.start()
            img = g.wait_screen(lambda im: im.pixel(320, 260) == WHITE, what="the white frame")
            self.assertEqual(img.pixel(480, 340), WHITE)
            self.assertEqual(img.pixel(400, 300), BLACK)
            self.assertEqual(img.count(WHITE), 2 * 161 + 2 * 79)
            self.assertEqual(img.rows_with(WHITE), list(range(260, 341)))
            top = img.crop((320, 260, 480, 260))
            self.assertEqual((top.width, top.height, top.count(WHITE)), (161, 1, 161))
            self.assertTrue(img.crop((0, 0, 99, 99)).same(g.screenshot().crop((0, 0, 99, 99))))
            self.assertFalse(top.same(img.crop((320, 261, 480, 261))))
            g.key_down(Keys.ESC)  # the stand-in, like the game, acts on the release
            with self.assertRaises(HarnessTimeout):
                g.wait_exit(timeout=0.5)
            g.key_up(Keys.ESC)
            self.assertEqual(g.wait_exit(), 0)

    def test_close_message_ends_the_program(self):
        with Game(self.window_stand_in()) as g:
            g.start()
            g.wait_screen(lambda im: im.pixel(320, 260) == WHITE, what="the white frame")
            g.close_window()
            self.assertEqual(g.wait_exit(), 0)

    def test_nothing_outlives_the_harness(self):
        with Game(self.window_stand_in()) as g:
            g.start()
            pids = (g.pid, g.xvfb.proc.pid)
            self.assertTrue(all(alive(p) for p in pids))
            root = g.root
        self.assertFalse(any(alive(p) for p in pids))
        self.assertFalse(os.path.exists(root))


class KeyTiming(HarnessCase):
    def test_a_key_goes_down_again_only_after_the_gap(self):
        with Game(self.stand_in("exit 0"), display=False) as g:
            sent = []
            g._xdotool = lambda *args, **kw: sent.append((time.monotonic(), args))
            g.key_down("Up")
            g.key_up("Up")
            g.key_down("Down")  # another key: at once
            g.key_down("Up", "Left")  # the same key again: after the gap
            (t_up, _), (t_down, _), (t_again, args) = sent[1:]
            self.assertLess(t_down - t_up, 0.05)
            self.assertGreaterEqual(t_again - t_up, g.REPRESS_GAP)
            self.assertEqual(args, ("keydown", "Up", "Left"))


class Images(unittest.TestCase):
    def test_png_holds_the_pixels(self):
        px = [0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000]
        img = Image(3, 2, array.array("I", px), origin=(10, 20))
        self.assertEqual(img.pixel(10, 20), (255, 0, 0))
        self.assertEqual(img.pixel(12, 21), (0, 0, 0))
        with self.assertRaises(IndexError):
            img.pixel(0, 0)
        self.assertEqual(img.crop((11, 20, 12, 21)).px.tolist(), [0x00FF00, 0x0000FF, 0xFFFFFF, 0])
        with tempfile.NamedTemporaryFile(suffix=".png") as f:
            img.save_png(f.name)
            with open(f.name, "rb") as saved:
                data = saved.read()
        self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
        w, h = struct.unpack(">II", data[16:24])
        self.assertEqual((w, h), (3, 2))
        idat = data.index(b"IDAT")
        length = struct.unpack(">I", data[idat - 4 : idat])[0]
        raw = zlib.decompress(data[idat + 4 : idat + 4 + length])
        self.assertEqual(raw, b"\x00\xff\x00\x00\x00\xff\x00\x00\x00\xff"
                              b"\x00\x12\x34\x56\xff\xff\xff\x00\x00\x00")


if __name__ == "__main__":
    unittest.main()
