"""Every text the game shows reads against what lies around it, on every
screen and in every state, at 1x and in the 1.5x window (1200x900 on a
1920x1080 desktop): none under 4.5 : 1.

Photographed, in a few game starts (each start serves many screenshots):
the network screen at each stage (hosting and waiting, the lobby with a
guest, the choices, joining by address with the games on this network, a bad
address, connecting, joining over the internet with a bad room code, meeting
a room, the meeting service that does not answer (message band and the note
after it), hosting over the internet asking for a room), the Online screen,
the main menu, Choose Players (people, the tanks' rows, the computer
opponents' rows; and registering a name with its cursor), Scores, the manual,
Replays empty and with recordings, Versus Computer, Options (its rows, a
tank's keys, the question before restoring the keys), a match (the clock, the
way-out hint, the question after one ESC; the clock's warning and alarm faces
in the last seconds and its 00:00 face), the result banner with the time-up
line, the results screen, and a replay being watched to its end.

How the measure works (tests/player/text_contrast.cpp): each screenshot is
read in game pixels (in the 1.5x window each game pixel from the screen
pixel that shows it alone, as the harness reads a scaled picture: the
scaler's half-pixel seams, blends of two neighbours, are left out). A letter
is found wherever the pixels of one colour in an 8 by 8 cell are exactly a
glyph of the game's font (data/match_font/font8x8.txt) and no other pixel of
the cell has that colour; its ring is every pixel next to its ink (the eight
neighbours) that is not ink, inside the cell and outside it, and must not
hold the ink's colour either (a letter-like piece of a longer line or edge is
no letter). The letter's contrast is the least, over its ring, of
(L1 + 0.05) / (L2 + 0.05), L the relative luminance of the ink and of the ring
pixel: the worst pixel around it, not an average. Letters of one colour on
one row 8 pixels apart (up to two empty cells between) make a line; a line
with a letter or a digit, or of two glyphs or more, is text (a lone
punctuation-sized shape is not told apart from the pictures' own pixels, so
it is not measured). Every such line on every screenshot must reach 4.5 : 1,
and the lines each screen is known to show must be among those read, so a
text that cannot be found (one merged into its surroundings) fails too.
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (MENU_OPTIONS, MENU_REPLAYS, MENU_VERSUS_COMPUTER, Game, Keys,  # noqa: E402
                     Xvfb, is_menu_frame, menu_selection, wait_until)
from test_match import DATA, constants  # noqa: E402
from test_network import free_udp_port  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = os.path.join(HERE, "data", "match_font", "font8x8.txt")
TOOL = os.environ.get("FERROVOX_TEXT_CONTRAST") or os.path.join(
    os.environ.get("FERROVOX_BUILD_DIR", ""), "tests", "text_contrast")
LEAST = 4.5

PLAYERS = "5 1 9 %-16s\n2 0 9 %-16s\n" % ("Ann", "Bob")


class Line:
    def __init__(self, row):
        y, x, ink, contrast, ring, text = row.split(" ", 5)
        self.y, self.x = int(y), int(x)
        self.ink, self.ring = ink, ring
        self.contrast = float(contrast)
        self.text = text

    def is_text(self):
        return bool(re.search(r"[A-Za-z0-9]", self.text)) or len(self.text.replace(" ", "")) >= 2

    def __repr__(self):
        return "%r at (%d, %d) ink %s, %.2f : 1 against %s" % (
            self.text, self.x, self.y, self.ink, self.contrast, self.ring)


def write_ppm(img, path):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (img.width, img.height))
        f.write(img.rgb_bytes())


def measure(paths):
    """{path: [Line]} for the PPM files."""
    out = subprocess.run([TOOL, FONT] + list(paths), capture_output=True, text=True,
                         timeout=300)
    if out.returncode != 0:
        raise AssertionError("text_contrast failed: %s" % out.stderr)
    found, current = {}, None
    for row in out.stdout.splitlines():
        if row.startswith("picture "):
            current = found.setdefault(row[len("picture "):].rsplit(" ", 1)[0], [])
        else:
            line = Line(row)
            if line.is_text():
                current.append(line)
    return found


class Photographer:
    """Takes the named screenshots of one game and measures them all at the end."""

    def __init__(self, test, game, label):
        self.test, self.game, self.label = test, game, label
        self.folder = os.path.join(game.root, "measured")
        os.makedirs(self.folder, exist_ok=True)
        self.shots = []  # (name, path, expected texts)

    def lines(self, img):
        path = os.path.join(self.folder, "poll.ppm")
        write_ppm(img, path)
        return measure([path])[path]

    def wait_text(self, *texts, timeout=20):
        """The first screenshot on which every one of texts is read (in a line)."""
        def shows(img):
            read = [l.text for l in self.lines(img)]
            return all(any(t in r for r in read) for t in texts)
        return self.game.wait_screen(shows, timeout=timeout, what="the texts %r" % (texts,))

    def take(self, name, *expected, img=None, timeout=20):
        """Waits for the expected texts and keeps that screenshot to measure."""
        img = img or (self.wait_text(*expected, timeout=timeout) if expected
                      else self.game.screenshot())
        path = os.path.join(self.folder, "%02d-%s.ppm" % (
            len(self.shots), re.sub(r"[^a-z0-9.]+", "-", name)))
        write_ppm(img, path)
        img.save_png(path[:-4] + ".png")
        self.shots.append((name, path, expected))
        return img

    def check(self):
        found = measure([p for _, p, _ in self.shots])
        poor, missing, counted = [], [], 0
        for name, path, expected in self.shots:
            lines = found.get(path, [])
            counted += len(lines)
            self.test.assertTrue(lines, "%s %s: no text found at all" % (self.label, name))
            poor += ["%s %s: %r" % (self.label, name, l) for l in lines if l.contrast < LEAST]
            for t in expected:
                if not any(t in l.text for l in lines):
                    missing.append("%s %s: %r" % (self.label, name, t))
        print("%s: %d screenshots, %d lines of text measured, the least %.2f : 1" % (
            self.label, len(self.shots), counted,
            min(l.contrast for p in found.values() for l in p)))
        self.test.assertEqual(missing, [], "texts not read")
        self.test.assertEqual(poor, [], "texts under %.1f : 1" % LEAST)


def taps(g, key, count=1):
    for _ in range(count):
        g.tap(key)
        time.sleep(0.08)


def menu_to(g, entry):
    """Moves the main menu's selection to entry (its index)."""
    for _ in range(12):
        at = menu_selection(g.wait_menu(timeout=15))
        if at == entry:
            return
        g.tap(Keys.DOWN if at < entry else Keys.UP)
        time.sleep(0.15)
    raise AssertionError("the menu's selection did not reach entry %d" % entry)


def open_entry(g, entry):
    menu_to(g, entry)
    g.tap(Keys.ENTER)


def erase(g, count):
    g._xdotool("key", "--repeat", count, "--delay", 20, "BackSpace")


def prepare(g, **changes):
    g.clear_dir("maps")
    with open(os.path.join(DATA, "match_arenas", "duel.txt")) as f:
        g.write_file("maps/duel.txt", f.read())
    g.write_file("constants.cfg", constants(**changes))
    g.write_file("players.fvs", PLAYERS)


def network_and_menus(test, g, shots, scale):
    """The network screen at each stage, the Online screen, then every menu
    screen and a match left with ESC twice."""
    dead = free_udp_port()  # nothing answers there
    port = free_udp_port()
    prepare(g)
    g.write_file("settings.cfg", "net.meetingService = 127.0.0.1:%d\n%s" % (
        dead, "window.width = 800\n" if scale == 1 else ""))
    g.start(args=["--host", port])
    shots.take("hosting", "Hosting on port %d" % port, "waiting for a guest to join ...")
    guest = subprocess.Popen(["./ferrovox-sim", "--net-join", "127.0.0.1:%d" % port,
                              "--name", "Runner"], cwd=g.dir, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        shots.take("lobby", "arena: duel.txt", "green: Ann (here)", "red: Runner",
                   "press enter to start the match", timeout=30)
        g.tap(Keys.ESC)  # stops hosting: the choices
        shots.take("choices", "Host a match", "Join over the internet",
                   "(internet matches meet at 127.0.0.1:%d)" % dead)
    finally:
        guest.kill()
        guest.wait()
    taps(g, Keys.DOWN)
    taps(g, Keys.ENTER)
    shots.take("join", "Join a match: the host's address", "Games on this network")
    g.type_text("127.0.0.1:port")
    taps(g, Keys.ENTER)
    shots.take("bad address", "type the host's address, with :PORT if it is not")
    erase(g, 20)
    g.type_text("127.0.0.1:%d" % dead)
    taps(g, Keys.ENTER)
    shots.take("connecting", "connecting to 127.0.0.1:%d ..." % dead)
    taps(g, Keys.ESC)  # leaves the host: the address again
    shots.wait_text("Join a match: the host's address")
    taps(g, Keys.ESC)
    shots.wait_text("Host a match")
    taps(g, Keys.DOWN, 2)
    taps(g, Keys.ENTER)
    shots.take("room code", "Join over the internet: the room code")
    g.type_text("abc")
    taps(g, Keys.ENTER)
    shots.take("bad code", "type the room code shown on the host's screen, like")
    erase(g, 20)
    g.type_text("K7M-XQ4-PA2")
    taps(g, Keys.ENTER)
    shots.take("meeting", "meeting the host of room K7M-XQ4-PA2 ...")
    answers = "no meeting service answers at 127.0.0.1:%d" % dead
    shots.take("no service band", answers, timeout=30)
    shots.take("no service note", answers, "Join over the internet: the room code", timeout=30)
    taps(g, Keys.ESC)
    shots.wait_text("Host a match")
    taps(g, Keys.UP)
    taps(g, Keys.ENTER)
    shots.take("asking for a room", "asking 127.0.0.1:%d for a room ..." % dead)
    taps(g, Keys.ESC)
    shots.wait_text("Host a match")
    taps(g, Keys.DOWN, 2)
    taps(g, Keys.ENTER)
    shots.take("online", "--- Online ---", "no ladder set")
    taps(g, Keys.ESC)
    shots.wait_text("Host a match")
    taps(g, Keys.ESC)

    shots.take("main menu", "--- Ferrovox ---", "Start Match", "Exit Game", "(the arena: duel)")
    open_entry(g, 1)
    shots.take("choose players", "--- CHOOSE PLAYERS ---", "Ann", "Bob", "CPU Rookie",
               "CPU Master", "- register new player -")
    taps(g, Keys.DOWN, 3)  # the highlight on a computer's row
    shots.take("choose players, a computer highlighted", "CPU Veteran")
    taps(g, Keys.UP, 4)  # past the first: a new name
    g.type_text("Zed")
    shots.take("registering", "Name:", "Zed")
    taps(g, Keys.ESC)
    shots.wait_text("- register new player -")
    taps(g, Keys.ESC)
    open_entry(g, 2)
    shots.take("scores", "--- SCORES ---", "Rank", "Ann", "Bob")
    taps(g, Keys.ESC)
    open_entry(g, 3)
    shots.take("manual", "--- FERROVOX MANUAL ---", "a tank duel for two players", "1. THE GOAL")
    taps(g, Keys.PGDN)
    shots.take("manual, page two", "--- FERROVOX MANUAL ---")
    taps(g, Keys.ESC)
    open_entry(g, MENU_REPLAYS)
    shots.take("replays, none", "--- REPLAYS ---", "No recordings yet")
    taps(g, Keys.ESC)
    open_entry(g, MENU_VERSUS_COMPUTER)
    shots.take("versus computer", "--- VERSUS COMPUTER ---", "CPU Rookie", "CPU Master")
    taps(g, Keys.ESC)
    open_entry(g, MENU_OPTIONS)
    shots.take("options", "--- OPTIONS ---", "Green tank's keys", "Music volume", "Back")
    taps(g, Keys.ENTER)
    shots.take("green tank's keys", "--- GREEN TANK'S KEYS ---")
    taps(g, Keys.ESC)
    shots.wait_text("--- OPTIONS ---")
    taps(g, Keys.DOWN, 2)
    taps(g, Keys.ENTER)
    shots.take("restore question", "ENTER again puts the default keys back")
    taps(g, Keys.SPACE)  # keeps the keys
    taps(g, Keys.ESC)
    open_entry(g, 0)
    shots.take("match", "04:5", "(esc twice leaves the match)", "Ann", "Bob")
    g.tap(Keys.ESC)
    shots.take("match, esc once", "ESC again leaves: this match counts for nobody")
    g.tap(Keys.ESC)
    g.wait_menu(timeout=15)
    g.tap(Keys.ESC)
    test.assertEqual(g.wait_exit(), 0)


def clock_face(lines):
    """The clock's line (its text, ink and ring), or None."""
    for l in lines:
        if l.y == 12 and re.fullmatch(r"\d\d:\d\d", l.text):
            return l
    return None


def face_of(line):
    """The clock's face by its look: white digits over their outline
    (plain), another ink over it (the warning's), or on a plate of their own
    (the alarm's, and 00:00)."""
    if line.ring != "000000":
        return "alarm"
    return "plain" if line.ink == "FFFFFF" else "warning"


def select_row(g, shots, text):
    """Moves the Replays list's highlight (the yellow row) onto the row with text."""
    for _ in range(12):
        lines = shots.lines(g.screenshot())
        chosen = [l for l in lines if l.ink == "FFFF00" and " vs " in l.text]
        if chosen and text in chosen[0].text:
            return
        g.tap(Keys.DOWN)
        time.sleep(0.15)
    raise AssertionError("no row with %r in the Replays list" % text)


def matches_to_their_end(test, g, shots, scale):
    """A match to its decision (the banner, the results screen), then a
    recorded match that runs out of time watched at twice the speed:
    the clock's faces as it counts down, its 00:00 and the time-up line,
    the end of the replay and its results."""
    prepare(g, damagePerHit="100.000000")
    g.remove_file("settings.cfg")
    if scale == 1:
        g.write_file("settings.cfg", "window.width = 800\n")
    os.makedirs(g.path("replays"), exist_ok=True)
    # The recording that runs out of time is the shortest match the tuning
    # allows (a minute; the tuning travels in the file), so its last thirty
    # seconds come soon.
    g.write_file("short.cfg", constants(logicFramesPerMatch="1800"))
    made = subprocess.run(["./ferrovox-sim", "--arena", "maps/duel.txt", "--config", "short.cfg",
                           "--record", "replays/timeup.fvr"], cwd=g.dir, capture_output=True,
                          text=True, timeout=120)
    test.assertIn("result over 1 timeup 1 winner -1", made.stdout)
    g.start()
    open_entry(g, 0)
    shots.wait_text("(esc twice leaves the match)")
    g.key_down("e")
    try:
        shots.take("result banner", "Ann wins the match (flawless)!",
                   "(esc: on to the results now)", timeout=30)
    finally:
        g.key_up("e")
    g.tap(Keys.ESC)
    shots.take("results", "Ann wins: the red tank is destroyed", "shots fired",
               "this sitting: Ann 1 - 0 Bob")
    g.tap(Keys.ESC)
    open_entry(g, MENU_REPLAYS)
    shots.take("replays", "--- REPLAYS ---", "Ann vs Bob  Ann wins (flawless)",
               "Green vs Red  Time up: Draw")
    select_row(g, shots, "Time up: Draw")
    g.tap(Keys.ENTER)
    shots.take("watching", "(space pauses, left/right change the speed, esc goes back)")
    taps(g, Keys.RIGHT)  # 2x: each second's face shows for half a second
    faces = {}

    def every_face():
        img = g.screenshot()
        face = clock_face(shots.lines(img))
        if face and face.text != "00:00":
            faces.setdefault(face_of(face), (img, face.text))
        return len(faces) == 3

    wait_until(every_face, 40, interval=0.02, what="the clock's plain, warning and alarm faces")
    for face, (img, text) in sorted(faces.items()):
        shots.take("clock " + face, text, img=img)
    shots.take("time up", "00:00", "Time is up! (press esc or wait)",
               "Well fought, but neither of you is victorious!", timeout=30)
    shots.take("replay ended", "END OF REPLAY", timeout=30)
    g.tap(Keys.ENTER)
    shots.take("results of the replay", "A draw: equal armour when the time ran out", "shots fired")
    g.tap(Keys.ESC)
    shots.wait_text("--- REPLAYS ---")
    g.tap(Keys.ESC)
    g.wait_menu(timeout=15)
    g.tap(Keys.ESC)
    test.assertEqual(g.wait_exit(), 0)


class ReadableText(unittest.TestCase):
    def walk(self, scale):
        label = "%sx" % scale
        with Xvfb(size=(1024, 768) if scale == 1 else (1920, 1080)) as xvfb:
            with Game(xvfb=xvfb, time_limit=150) as g:
                if scale != 1:
                    g.picture = (0, 0, 1200, 900)
                shots = Photographer(self, g, label)
                network_and_menus(self, g, shots, scale)
                matches_to_their_end(self, g, shots, scale)
                shots.check()

    def test_every_text_reads_at_1x(self):
        self.walk(1)

    def test_every_text_reads_at_one_and_a_half(self):
        self.walk(1.5)


if __name__ == "__main__":
    unittest.main()
