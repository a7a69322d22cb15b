"""Start-up and shut-down of the real game, as a player starts and quits it.

Each case copies the built game folder, runs ./ferrovox (under its own Xvfb,
or with no display at all) and reads what the game left behind: the exit code,
errorLog.txt and constants.cfg.
"""

import os
import re
import unittest

from harness import EXIT_GAME, CannotDropRoot, Game, Keys, is_menu_frame, menu_selection

START_LINE = re.compile(r"^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \[msg\] 'Ferrovox' log started$")
FINISH_LINE = re.compile(r"^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d \[msg\] 'Ferrovox' log finished$")
ENTRY_LINE = re.compile(r"^\d\d:\d\d:\d\d (\d{12}) \[(msg|\{\.\.|\}ok|\}!!|!!!)\] (.*)$")

DEFAULT_CONSTANTS = (
    "#ferrovox configuration file (editing this may break the game, be careful "
    "(delete this file to have the game create a fresh one))\n"
    "preferFullscreen = 0\n"
    "preferredColorDepth = 32\n"
    "reverseStereo = 0\n"
    "logicUpdatesPerSecond = 30\n"
    "framesPerSecond = 30\n"
    "logicFramesPerMatch = 9000\n"
    "reloadDelay = 45\n"
    "maxShots = 100\n"
    "maxParticles = 400\n"
    "heatGainPerShot = 20.000000\n"
    "heatGainPerHit = 40.000000\n"
    "heatFalloff = 0.200000\n"
    "damagePerHit = 20.000000\n"
    "maxHeat = 100.000000\n"
    "maxArmor = 100.000000\n"
    "maxSpeed = 1.750000\n"
    "maxSpeedRubble = 0.900000\n"
    "acceleration = 0.072500\n"
    "shotSpeed = 3.500000\n"
    "gunRotationSpeed = 1.800000\n"
    "bodyRotationSpeed = 1.250000\n"
)

IMAGES = (
    ["ARMORBAR"] + ["EXPL%d" % i for i in range(8)]
    + ["GTANKB", "GTANKG", "HEATBAR", "LAMP0", "LAMP1", "LEVER0", "LEVER1", "LEVER2", "MUZZLE"]
    + ["ROCK%d" % i for i in range(6)]
    + ["RTANKB", "RTANKG", "SHOT", "STATUS", "TIME", "ROCKSOLID", "PATTERN"]
    + ["PATTERN%d" % i for i in range(2, 6)] + ["TANKTRACK"]
)
SAMPLES = ["alarm", "boom", "c1ready", "c2ready", "phroooo", "switch", "trackbase",
           "trackdamaged2", "trackdamaged", "trackbase", "trackdamaged2", "trackdamaged",
           "tracksrotate", "tracksrotate", "menumove", "menuchoose", "menuback"]

SOUND_OK = ("}ok", "install_sound() succeeded. Sound enabled.")
SOUND_FAILED = ("}!!", "install_sound() failed. Sound output disabled.")

STARTUP = [
    ("{..", "GameState starting up..."),
    ("{..", "allegro_init()..."),
    ("}ok", "allegro_init() succeeded."),
    ("{..", "set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0)..."),
    ("}ok", "set_gfx_mode() succeeded."),
    ("{..", "creating 800x600x32 backbuffer..."),
    ("}ok", "creating 800x600x32 backbuffer succeeded."),
    ("{..", "install_keyboard()..."),
    ("}ok", "install_keyboard() succeeded."),
    ("{..", "install_mouse()..."),
    ("}ok", "install_mouse() succeeded."),
    ("{..", "install_timer()..."),
    ("}ok", "install_timer() succeeded."),
    ("{..", "install_sound()..."),
    "sound",
    ("}ok", "GameState started up."),
]

SHUTDOWN_AFTER_FULL_STARTUP = [
    ("{..", "GameState shutting down..."),
    ("{..", "remove_timer()..."),
    ("}ok", "remove_timer() succeeded."),
    ("{..", "remove_mouse()..."),
    ("}ok", "remove_mouse() succeeded."),
    ("{..", "remove_keyboard()..."),
    ("}ok", "remove_keyboard() succeeded."),
    ("{..", "releasing backbuffer..."),
    ("}ok", "backbuffer released."),
    ("{..", "set_gfx_mode(GFX_TEXT, 80, 25, 0, 0)..."),
    ("}ok", "set_gfx_mode() succeeded."),
    ("{..", "allegro_exit()..."),
    ("}ok", "allegro_exit() succeeded."),
    ("}ok", "GameState shut down."),
]

CONFIG_MISSING = [
    ("{..", "reading configuration file: constants.cfg"),
    ("}ok", "no configuration file yet: one is written with the defaults."),
    ("msg", "resetting constants to hardcoded values"),
    ("{..", "writing configuration file: constants.cfg"),
    ("}ok", "configuration file written successfully."),
]


def resource_lines(sound):
    lines = [("{..", "loading graphic resources...")]
    for name in IMAGES:
        path = "./gfx/%s.PCX" % name
        lines += [("{..", "loading bitmap resource: " + path), ("}ok", "bitmap resource loaded: " + path)]
    lines.append(("}ok", "graphic resources successfully loaded."))
    if sound:
        lines.append(("{..", "loading sample resources..."))
        for i, name in enumerate(SAMPLES):
            if i == 9:
                lines.append(("msg", "loading individual copies of track sounds for second player"))
            path = "./sfx/%s.wav" % name
            lines += [("{..", "loading sample resource: " + path), ("}ok", "sample resource loaded: " + path)]
        lines.append(("}ok", "sample resources successfully loaded."))
    return lines


def release_lines(sound):
    lines = [("{..", "releasing all graphic resources..."), ("}ok", "all graphic resources released.")]
    if sound:
        lines += [("{..", "releasing all sample resources..."), ("}ok", "all sample resources released.")]
    return lines


class LogCase(unittest.TestCase):
    def parse_log(self, text):
        """Checks the frame and every line's format; returns the entries as (marker, text)."""
        lines = text.splitlines()
        self.assertGreaterEqual(len(lines), 2, "log too short:\n" + text)
        self.assertRegex(lines[0], START_LINE)
        self.assertRegex(lines[-1], FINISH_LINE)
        entries, last_ms = [], -1
        for line in lines[1:-1]:
            m = ENTRY_LINE.match(line)
            self.assertIsNotNone(m, "malformed log line %r" % line)
            ms = int(m.group(1))
            self.assertGreaterEqual(ms, last_ms, "millisecond field went back at %r" % line)
            last_ms = ms
            entries.append((m.group(2), m.group(3)))
        return entries

    def assertBlock(self, entries, block, start=0):
        """block appears as consecutive entries at or after start; returns the index after it."""
        first = block[0]
        for i in range(start, len(entries)):
            if entries[i] == first:
                self.assertEqual(entries[i : i + len(block)], block,
                                 "log block starting %r differs" % (first,))
                return i + len(block)
        self.fail("log has no %r after entry %d" % (first, start))

    def startup_block(self, entries):
        sound = SOUND_OK in entries
        block = [(SOUND_OK if sound else SOUND_FAILED) if e == "sound" else e for e in STARTUP]
        return block, sound


class StartUnderXvfb(LogCase):
    def test_start_menu_and_quit_with_esc_writes_a_complete_log(self):
        with Game() as g:
            g.write_file("errorLog.txt", "a log of an earlier run\n")
            g.start()
            g.wait_menu()
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
            entries = self.parse_log(g.log_text())  # the earlier log is replaced
            self.assertEqual(entries[: len(CONFIG_MISSING)], CONFIG_MISSING)
            startup, sound = self.startup_block(entries)
            i = self.assertBlock(entries, startup, len(CONFIG_MISSING))
            self.assertEqual(entries[i : i + len(resource_lines(sound))], resource_lines(sound))
            tail = release_lines(sound) + SHUTDOWN_AFTER_FULL_STARTUP
            self.assertEqual(entries[-len(tail) :], tail)
            self.assertEqual(g.read_file("constants.cfg"), DEFAULT_CONSTANTS)
            # A first start: files not there yet are notes, never failures.
            failures = [e for e in entries if e[0] in ("}!!", "!!!")]
            self.assertEqual(failures, [], "failure-marked lines on a first start")

    def test_only_the_library_background_thread_has_a_timer_slack(self):
        # Allegro's background thread (window events, sound) wakes every
        # millisecond; its 4 ms slack is what keeps a match's processor use
        # low. The game's own thread and the timer thread keep the usual
        # slack, so updates still fall due on time.
        usual = int(open("/proc/self/timerslack_ns").read())
        with Game() as g:
            g.start()
            g.wait_menu()
            slack = {}
            for tid in os.listdir("/proc/%d/task" % g.pid):
                try:
                    with open("/proc/%s/timerslack_ns" % tid) as f:
                        slack[int(tid)] = int(f.read())
                except PermissionError:
                    self.skipTest("this machine does not let a process read a child's timer slack")
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
        self.assertEqual(slack[g.pid], usual)
        self.assertEqual(sorted(slack.values()).count(4000000), 1, slack)
        self.assertEqual([v for v in slack.values() if v != 4000000], [usual] * (len(slack) - 1))

    def test_written_constants_are_read_back_unchanged_on_the_next_start(self):
        with Game() as g:
            g.start()
            g.wait_menu()
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
            self.assertEqual(g.read_file("constants.cfg"), DEFAULT_CONSTANTS)
            before = os.stat(g.path("constants.cfg")).st_mtime_ns

            g.start()
            g.wait_menu()
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
            entries = self.parse_log(g.log_text())
            self.assertEqual(entries[0], ("{..", "reading configuration file: constants.cfg"))
            read = [t for k, t in entries if "read from configfile as" in t]
            self.assertEqual(len(read), 21, read)
            self.assertIn("preferFullscreen read from configfile as 0", read)
            self.assertIn("acceleration read from configfile as = 0.072500", read)
            self.assertIn(("}ok", "configuration file read successfully."), entries)
            self.assertNotIn(("{..", "writing configuration file: constants.cfg"), entries)
            self.assertEqual(g.read_file("constants.cfg"), DEFAULT_CONSTANTS)
            self.assertEqual(os.stat(g.path("constants.cfg")).st_mtime_ns, before)

    def test_constants_file_chooses_the_colour_depth(self):
        with Game() as g:
            g.write_file("constants.cfg", "preferredColorDepth = 16\n")
            g.start()
            g.wait_menu()  # white and yellow survive the trip through 16 bits
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
            entries = self.parse_log(g.log_text())
            self.assertIn(("}ok", "creating 800x600x16 backbuffer succeeded."), entries)
            self.assertIn(("msg", "preferredColorDepth read from configfile as = 16"), entries)
            self.assertEqual(g.read_file("constants.cfg"), "preferredColorDepth = 16\n")

    def test_full_screen_preference_fills_the_display_with_the_picture(self):
        with Game() as g:
            g.write_file("constants.cfg", "preferFullscreen = 1\n")
            g.start(focus=False)  # full screen: an untitled window of its own, keyboard grabbed
            g.picture = (0, 0, 1024, 768)  # the 1024x768 display is 4:3 itself: no bars
            g.wait_menu()
            g.picture = None
            self.assertFalse(is_menu_frame(g.screenshot()))  # not an unscaled 800x600 picture
            g.picture = (0, 0, 1024, 768)
            g.press_until(Keys.UP, lambda im: menu_selection(im) == EXIT_GAME, what="Exit Game")
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
            entries = self.parse_log(g.log_text())
            self.assertIn(("{..", "set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, 800, 600, 0, 0)..."), entries)
            self.assertIn(("}ok", "set_gfx_mode() succeeded."), entries)
            self.assertIn(("msg", "preferFullscreen read from configfile as 1"), entries)

    def test_missing_image_ends_with_code_254_after_a_clean_shutdown(self):
        with Game() as g:
            g.remove_file("gfx/ROCK3.PCX")
            g.start(wait_window=False)
            self.assertEqual(g.wait_exit(), 254)
            entries = self.parse_log(g.log_text())
            loaded = [t for k, t in entries if t.startswith("bitmap resource loaded: ")]
            self.assertEqual(loaded, ["bitmap resource loaded: ./gfx/%s.PCX" % n for n in IMAGES[:21]])
            i = self.assertBlock(entries, [
                ("{..", "loading bitmap resource: ./gfx/ROCK3.PCX"),
                ("}!!", "failed to load a needed bitmap resource: ./gfx/ROCK3.PCX"),
                ("}!!", "failed to load graphic resources."),
            ])
            _, sound = self.startup_block(entries)
            self.assertEqual(entries[i:], release_lines(sound) + SHUTDOWN_AFTER_FULL_STARTUP)

    def test_read_only_game_folder_runs_without_writing_anything(self):
        with Game(readonly=True) as g:
            before = sorted(os.listdir(g.dir))
            try:
                g.start()
            except CannotDropRoot as e:
                self.skipTest(str(e))
            g.wait_menu()
            # the menu answers keys as usual
            g.press_until(Keys.UP, lambda im: menu_selection(im) == EXIT_GAME, what="Exit Game")
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
            self.assertEqual(sorted(os.listdir(g.dir)), before)
            self.assertFalse(g.exists("errorLog.txt"))
            self.assertFalse(g.exists("constants.cfg"))


class StartWithoutDisplay(LogCase):
    def test_no_x_server_ends_with_code_255_and_a_short_log(self):
        with Game(display=False) as g:
            g.start()
            self.assertEqual(g.wait_exit(), 255)
            entries = self.parse_log(g.log_text())
            self.assertEqual(entries[: len(CONFIG_MISSING)], CONFIG_MISSING)
            self.assertEqual(entries[len(CONFIG_MISSING) :], [
                ("{..", "GameState starting up..."),
                ("{..", "allegro_init()..."),
                ("}!!", "allegro_init() failed."),
                # Resources were never loaded: releasing finds nothing, sound was never on.
                ("{..", "releasing all graphic resources..."),
                ("}ok", "all graphic resources released."),
                ("{..", "GameState shutting down..."),
                ("}ok", "GameState shut down."),
            ])


if __name__ == "__main__":
    unittest.main()
