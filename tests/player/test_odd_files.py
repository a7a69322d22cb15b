"""Odd files and careless hands, met by the real game under Xvfb.

- Arenas that cannot be loaded (a folder, an empty file, a binary file, a
  named pipe, a short file) among good ones: stepping RIGHT or LEFT goes on
  past each of them and reaches every good arena, and each failure is logged
  with the file's name.
- An arena whose file name holds non-ASCII bytes loads like any other.
- A named pipe in maps/, in place of readme.txt, players.fvs, constants.cfg or
  errorLog.txt: the game starts, stays responsive and ESC quits with exit code
  0; each pipe is left as it is and the log names the reason.
- A named pipe in replays/ and in place of controls.cfg: the game starts, the
  menu and the Replays list answer (the pipe listed as unreadable), ESC
  quits with exit code 0, and both pipes stay.
- A first start on a full filesystem (a small tmpfs the test mounts as root;
  skipped with the reason otherwise): the game starts and quits cleanly and
  leaves no empty settings file behind; the next start with room writes
  constants.cfg and controls.cfg with the defaults.
- Every file of the game's folder the game opens, at start-up and in each
  screen of the main menu (traced with strace), is opened without blocking
  (the safe opener), or was checked that way just before (the images and
  sounds Allegro loads itself); the test prints the list.
- Two copies in one folder: the second shows that the game already runs there
  and ends with exit code 0, writing its own log under another name; the
  first copy's players file and log are untouched by it.
- The display lost under a running game (the X server ends during a match,
  or the window's client is killed in the menu): the game ends with exit code
  -3, its log's last lines say the display was lost and finish the log, and
  players.fvs is as it was.
- logicUpdatesPerSecond = 5000000: the match still draws frames and the close
  button still ends the game; huge store sizes are held at their cap, so the
  match starts.
"""

import os
import re
import shutil
import stat
import subprocess
import time
import unittest

from harness import EXIT_GAME, YELLOW, Game, Keys, is_menu_frame, menu_selection
from test_replays import band_text

BACKGROUND = (162, 81, 24)
ROCK_ROW = 6
GOOD = 4


def arena_text(mark):
    """Open floor with the tanks on row 10 and one solid rock at row 6, column 2 + 2 * mark."""
    rows = []
    for r in range(19):
        row = ["."] * 25
        if r == 10:
            row[1], row[23] = "X", "Y"
        if r == ROCK_ROW and mark is not None:
            row[2 + 2 * mark] = "B"
        rows.append("".join(row))
    return "#ferrovoxmap\n" + "\n".join(rows) + "\n"


def shown_arena(img):
    """Which good arena the menu shows (0..3), or None for open floor everywhere."""
    marks = []
    for k in range(GOOD):
        x = 32 * (2 + 2 * k)
        y = 32 * ROCK_ROW
        if img.count(BACKGROUND, (x, y, x + 31, y + 31)) < 512:
            marks.append(k)
    assert len(marks) <= 1, marks
    return marks[0] if marks else None


class ArenaStepping(unittest.TestCase):
    def test_every_good_arena_is_reached_both_ways_past_failing_ones(self):
        with Game() as game:
            game.clear_dir("maps")
            for k in range(GOOD):
                game.write_file("maps/good%d.txt" % k, arena_text(k))
            os.mkdir(game.path("maps/folder.txt"))
            game.write_file("maps/empty.txt", "")
            game.write_file("maps/binary.txt", bytes(range(256)) * 4)
            game.write_file("maps/short.txt", "#ferrovoxmap\n" + ("." * 25 + "\n") * 5)
            os.mkfifo(game.path("maps/pipe.txt"))
            entries = 9
            game.start()
            first = shown_arena(game.wait_menu())

            def step(key):
                seen = []
                for _ in range(entries):
                    game.tap(key)
                    time.sleep(0.3)  # let the redraw land before looking
                    seen.append(shown_arena(game.wait_menu()))
                return seen

            right = step(Keys.RIGHT)
            left = step(Keys.LEFT)
            game.screenshot("after-stepping")
            # A whole round each way ends where it began and passes every entry once.
            self.assertEqual(right[-1], first)
            self.assertEqual(left[-1], first)
            self.assertEqual(sorted(a for a in right if a is not None), list(range(GOOD)))
            self.assertEqual(sorted(a for a in left if a is not None), list(range(GOOD)))
            self.assertEqual(right.count(None), entries - GOOD)
            # LEFT visits the entries in the opposite order.
            self.assertEqual(left[:-1], list(reversed(right[:-1])))

            log = game.log_text()
            for name, reason in (("pipe.txt", "it is a named pipe, not a regular file"),
                                 ("folder.txt", "it is a folder, not a regular file"),
                                 ("empty.txt", "it is not an arena"),
                                 ("binary.txt", "it is not an arena"),
                                 ("short.txt", "it is not an arena")):
                self.assertIn('[!!!] could not load the arena "./maps/%s": %s' % (name, reason),
                              log)
            game.tap(Keys.ESC)
            self.assertEqual(game.wait_exit(), 0)

    def test_an_arena_with_non_ascii_bytes_in_its_name_loads(self):
        with Game() as game:
            game.clear_dir("maps")
            name = "maps/with space \u00e9.txt".encode("utf-8")
            with open(os.path.join(game.dir.encode(), name), "wb") as f:
                f.write(arena_text(2).encode())
            game.start()
            self.assertEqual(shown_arena(game.wait_menu()), 2)
            self.assertNotIn("could not load the arena", game.log_text())
            game.tap(Keys.ESC)
            self.assertEqual(game.wait_exit(), 0)


def is_pipe(game, rel):
    return stat.S_ISFIFO(os.stat(game.path(rel)).st_mode)


class NamedPipes(unittest.TestCase):
    def quit_cleanly(self, game):
        game.wait_menu()
        game.tap(Keys.ESC)
        self.assertEqual(game.wait_exit(10), 0)

    def test_a_pipe_among_the_arenas_keeps_the_menu_answering(self):
        with Game() as game:
            game.clear_dir("maps")
            os.mkfifo(game.path("maps/pipe.txt"))
            game.write_file("maps/open.txt", arena_text(1))
            game.start()
            game.wait_menu()
            for _ in range(3):  # over the pipe and back, in both directions
                game.tap(Keys.RIGHT)
                time.sleep(0.2)
                game.wait_menu()
            game.tap(Keys.LEFT)
            time.sleep(0.2)
            self.quit_cleanly(game)
            game.wait_log('could not load the arena "./maps/pipe.txt": it is a named pipe, '
                          'not a regular file')
            self.assertTrue(is_pipe(game, "maps/pipe.txt"))

    def test_a_pipe_for_the_manual_is_an_unreadable_manual(self):
        with Game() as game:
            game.remove_file("readme.txt")
            os.mkfifo(game.path("readme.txt"))
            game.start()
            game.wait_menu()
            for _ in range(3):
                game.tap(Keys.DOWN)
            game.wait_screen(lambda img: menu_selection(img) == 3, what="View Manual selected")
            game.tap(Keys.ENTER)
            game.wait_log('[!!!] error reading "readme.txt"!')
            game.wait_log('"readme.txt": it is a named pipe, not a regular file')
            # Back in the menu at once; it still answers.
            game.tap(Keys.UP)
            game.wait_screen(lambda img: menu_selection(img) == 2, what="the menu answering")
            self.quit_cleanly(game)
            self.assertTrue(is_pipe(game, "readme.txt"))

    def test_pipes_for_the_players_and_tuning_files_are_unreadable_files(self):
        with Game() as game:
            os.mkfifo(game.path("players.fvs"))
            os.mkfifo(game.path("constants.cfg"))
            game.start()
            self.quit_cleanly(game)
            log = game.log_text()
            reason = "it is a named pipe, not a regular file"
            self.assertIn('"constants.cfg" cannot be read: ' + reason, log)
            self.assertIn('"constants.cfg" cannot be written: ' + reason, log)
            self.assertIn('[!!!] error reading expected Scoreboard file: "players.fvs"', log)
            self.assertIn('"players.fvs": ' + reason, log)
            self.assertTrue(log.splitlines()[-1].endswith("log finished"))
            self.assertTrue(is_pipe(game, "constants.cfg"))

    def test_pipes_in_replays_and_for_the_controls_file(self):
        from test_replays import list_line, open_replays
        with Game() as game:
            os.makedirs(game.path("replays"), exist_ok=True)
            os.mkfifo(game.path("replays/x.fvr"))
            os.mkfifo(game.path("controls.cfg"))
            game.start()
            img = open_replays(self, game)  # the menu answers, the list opens
            self.assertTrue(list_line(img, 0, YELLOW).startswith("x.fvr  (cannot be read)"))
            game.tap(Keys.ESC)
            self.quit_cleanly(game)
            log = game.log_text()
            self.assertIn("failed to open controls file (it is a named pipe, not a regular "
                          "file): default controls used", log)
            self.assertTrue(is_pipe(game, "controls.cfg"))
            self.assertTrue(is_pipe(game, "replays/x.fvr"))

    def test_a_pipe_for_the_log_lets_the_window_appear(self):
        with Game() as game:
            os.mkfifo(game.path("errorLog.txt"))
            game.start()  # finds the window, or fails
            self.quit_cleanly(game)
            self.assertTrue(is_pipe(game, "errorLog.txt"))


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)


def band_shown(img):
    """The message band: white stripes at rows 285..290 and 310..315 around black."""
    return (all(img.pixel(x, 287) == WHITE for x in (0, 200, 400, 799))
            and all(img.pixel(x, 312) == WHITE for x in (0, 200, 400, 799))
            and img.pixel(5, 300) == BLACK and img.pixel(795, 300) == BLACK)


class TwoCopies(unittest.TestCase):
    def test_a_second_copy_in_the_same_folder_says_so_and_ends(self):
        with Game() as game:
            game.clear_dir("maps")
            game.write_file("maps/open.txt", arena_text(0))
            game.write_file("players.fvs", "3 1 4 Ann\n1 0 2 Bob\n")
            game.start()
            game.wait_menu()
            players_before = game.read_file("players.fvs", binary=True)
            log_before = game.log_lines()
            second = subprocess.Popen([os.path.join(game.dir, "ferrovox")], cwd=game.dir,
                                      env=game._environment(), stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                game.wait_screen(band_shown, 10, what="the second copy's message")
                game.screenshot("second-copy")
                self.assertEqual(second.wait(15), 0)
            finally:
                if second.poll() is None:
                    second.kill()
                    second.wait()
            own = game.read_file("errorLog.secondCopy.txt")
            self.assertIn("another copy of the game is already running in this folder", own)
            self.assertTrue(own.splitlines()[-1].endswith("log finished"))
            self.assertNotIn("Scoreboard", own)
            # The first copy's files are as they were, and it still runs.
            self.assertEqual(game.read_file("players.fvs", binary=True), players_before)
            self.assertEqual(game.log_lines()[:len(log_before)], log_before)
            self.assertNotIn("already running", game.log_text())
            self.assertTrue(game.running())
            game.focus()
            game.wait_menu()
            game.tap(Keys.ESC)
            self.assertEqual(game.wait_exit(10), 0)


class DisplayLost(unittest.TestCase):
    LOST = "[!!!] the display was lost (the X server ended or the window was killed): the game ends"

    def check_ending(self, game, players_before):
        self.assertEqual(game.wait_exit(15), 253)  # -3
        lines = game.log_lines()
        self.assertTrue(lines[-2].endswith(self.LOST), lines[-3:])
        self.assertTrue(lines[-1].endswith("[msg] 'Ferrovox' log finished"), lines[-1])
        self.assertEqual(game.read_file("players.fvs", binary=True), players_before)

    def test_the_x_server_ending_during_a_match(self):
        with Game() as game:
            game.clear_dir("maps")
            game.write_file("maps/open.txt", arena_text(0))
            game.write_file("players.fvs", "3 1 4 Ann\n1 0 2 Bob\n")
            game.start()
            game.wait_menu()
            players_before = game.read_file("players.fvs", binary=True)
            game.tap(Keys.ENTER)
            game.wait_screen(lambda img: not is_menu_frame(img), 10, what="the match")
            game.key_down(Keys.E, Keys.W)
            time.sleep(0.5)
            # Our own connection goes first, so that only the game meets the loss.
            game._x.close()
            game._x = None
            game.xvfb.proc.terminate()
            game.xvfb.proc.wait(10)
            self.check_ending(game, players_before)

    def test_the_window_killed_in_the_menu(self):
        with Game() as game:
            game.write_file("players.fvs", "3 1 4 Ann\n1 0 2 Bob\n")
            game.start()
            game.wait_menu()
            players_before = game.read_file("players.fvs", binary=True)
            game._xdotool("windowkill", game.window)
            self.check_ending(game, players_before)


class FilesRead(unittest.TestCase):
    OPEN = re.compile(r'^\d+\s+open(?:at)?\((?:AT_FDCWD, )?"([^"]+)", ([A-Z_|]+)')

    def test_every_file_opened_at_start_and_in_each_screen_goes_through_the_safe_opener(self):
        if shutil.which("strace") is None:
            self.fail("strace is missing: install it (make test-deps)")
        with Game() as game:
            trace = os.path.join(game.root, "trace.txt")
            os.rename(game.path("ferrovox"), game.path("ferrovox.bin"))
            game.write_file("ferrovox", '#!/bin/sh\nexec strace -f -qq -e trace=open,openat -o '
                                        '"%s" "$(dirname "$0")/ferrovox.bin" "$@"\n' % trace)
            os.chmod(game.path("ferrovox"), 0o755)
            os.makedirs(game.path("replays"), exist_ok=True)
            shutil.copy(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden",
                                     "match.fvr"), game.path("replays/a.fvr"))
            game.start()
            for entry in range(EXIT_GAME):
                img = game.wait_menu()
                while menu_selection(img) != entry:
                    was = menu_selection(img)
                    game.tap(Keys.DOWN)
                    img = game.wait_screen(lambda im: is_menu_frame(im) and
                                           menu_selection(im) != was, 10, what="the next entry")
                game.tap(Keys.ENTER)
                if entry != 0:
                    game.wait_screen(lambda im: not is_menu_frame(im), 10,
                                     what="the screen of entry %d" % entry)
                else:
                    game.wait_screen(lambda im: not is_menu_frame(im), 10, what="the match")
                time.sleep(0.5)
                if entry == 0:
                    game.leave_match()  # the first ESC asks, the second leaves
                else:
                    game.tap(Keys.ESC)
            game.wait_menu()
            game.tap(Keys.ESC)
            self.assertEqual(game.wait_exit(20), 0)
            checked = set()
            opened = []
            for line in open(trace, errors="replace"):
                m = self.OPEN.match(line)
                if not m:
                    continue
                path, flags = m.group(1), m.group(2)
                inside = not path.startswith("/") or path.startswith(game.dir + "/")
                if not inside or "O_DIRECTORY" in flags or path.endswith("ferrovox.bin"):
                    continue
                name = os.path.normpath(os.path.relpath(path, game.dir) if path.startswith("/")
                                        else path)
                safe = "O_NONBLOCK" in flags
                if safe:
                    checked.add(name)
                opened.append((name, flags, safe or name in checked))
            print("files opened in the game's folder:")
            for name, flags, ok in opened:
                print("  %-28s %s%s" % (name, flags, "" if ok else "   <- NOT SAFE"))
            names = {name for name, _, _ in opened}
            for expected in ("constants.cfg", "controls.cfg", "players.fvs", "errorLog.txt",
                             "readme.txt", "replays/a.fvr", "display.cfg"):
                if expected == "display.cfg" and not game.exists("display.cfg"):
                    continue
                self.assertIn(expected, names)
            self.assertEqual([n for n, _, ok in opened if not ok], [])


class FullDisk(unittest.TestCase):
    """The game's folder on a filesystem with no room left, then with room."""

    SETTINGS = ("constants.cfg", "controls.cfg")

    def test_a_first_start_on_a_full_filesystem_then_one_with_room(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a small filesystem needs root")
        with Game() as game:
            # The game's folder moves onto a tmpfs just big enough for it.
            copy = game.dir + "-files"
            os.rename(game.dir, copy)
            os.mkdir(game.dir)
            size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(copy)
                       for f in fs) + (4 << 20)
            mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%d" % size, "tmpfs",
                                      game.dir], capture_output=True, text=True)
            if mounted.returncode != 0:
                self.skipTest("cannot mount a tmpfs here: " + mounted.stderr.strip())
            try:
                subprocess.run(["cp", "-a", copy + "/.", game.dir], check=True)
                filler = game.path("filler")
                fd = os.open(filler, os.O_WRONLY | os.O_CREAT, 0o644)
                try:
                    for size in (65536, 4096, 1):  # to the last byte
                        try:
                            while True:
                                os.write(fd, b"\0" * size)
                        except OSError:
                            pass
                finally:
                    os.close(fd)

                game.start()
                # The player is told, on the screen, which file was not saved.
                for name in ("constants.cfg", "controls.cfg"):
                    shown = game.wait_screen(
                        lambda im: (band_text(im) or "").startswith("! - " + name),
                        timeout=15, what="the band about " + name)
                    self.assertEqual(band_text(shown),
                                     "! - %s was not saved: No space left on device - !" % name)
                game.wait_menu()
                game.tap(Keys.ESC)
                self.assertEqual(game.wait_exit(10), 0)
                for name in self.SETTINGS:  # nothing half-written that later reads as good
                    self.assertFalse(game.exists(name) and os.path.getsize(game.path(name)) == 0,
                                     name + " left empty")
                    self.assertFalse(game.exists(name + ".tmp"), name + ".tmp left behind")

                os.remove(filler)
                game.start()
                game.wait_menu()
                game.tap(Keys.ESC)
                self.assertEqual(game.wait_exit(10), 0)
                self.assertTrue(game.read_file("constants.cfg").startswith(
                    "#ferrovox configuration file"))
                self.assertTrue(game.read_file("controls.cfg").startswith("# Ferrovox controls."))
                log = game.log_text()
                self.assertIn("configuration file written successfully.", log)
                self.assertIn("controls file written successfully.", log)
            finally:
                game.stop()
                subprocess.run(["umount", game.dir])
                os.rmdir(game.dir)
                os.rename(copy, game.dir)


class CarelessTuning(unittest.TestCase):
    def test_an_impossible_logic_rate_stays_closable(self):
        with Game() as game:
            game.clear_dir("maps")
            game.write_file("maps/open.txt", arena_text(0))
            game.write_file("constants.cfg", "logicUpdatesPerSecond = 5000000\n"
                                             "maxShots = 2000000\nmaxParticles = 2000000\n")
            game.start()
            menu = game.wait_menu()
            game.tap(Keys.ENTER)
            first = game.wait_screen(lambda img: not is_menu_frame(img), 10, what="the match")
            game.wait_log("due updates dropped to draw a frame", timeout=10)
            # Frames keep coming: the tanks' panel clock and the picture change.
            game.key_down(Keys.E, Keys.S)
            later = game.wait_screen(lambda img: not img.same(first), 10,
                                     what="a later match frame")
            game.key_up(Keys.E, Keys.S)
            game.screenshot("fast-match")
            self.assertFalse(later.same(menu))
            started = time.monotonic()
            game.close_window()
            self.assertEqual(game.wait_exit(10), 0)
            self.assertLess(time.monotonic() - started, 5)
            log = game.log_text()
            self.assertIn("maxShots held at 1048576", log)
            self.assertIn("maxParticles held at 1048576", log)
            self.assertNotIn("Error allocating memory", log)
            self.assertNotIn("memory for shots", log)
            self.assertNotIn("not enough memory for particles", log)
            self.assertEqual(log.count("due updates dropped"), 1)
            self.assertIn("GameState shut down.", log)


if __name__ == "__main__":
    unittest.main(verbosity=2)
