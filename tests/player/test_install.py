"""The installed game: cmake --install into a temporary prefix (DESTDIR), then
the installed ferrovox under Xvfb, started from another working folder with
HOME and XDG_DATA_HOME in temporary folders; and the portable game folder,
which keeps everything beside its executable."""

import os
import subprocess
import shutil
import struct
import tempfile
import time
import zlib
import unittest

from harness import Game, Keys

BUILD = os.environ.get("FERROVOX_BUILD_DIR", "")
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PREFIX = "/opt/ferrovox-test"
GROUND = (162, 81, 24)
# The cells of the arena that no panel, menu box, footer or tank covers:
# rows 0 to 6, columns 5 to 19 (the menu box, grown with its entries, reaches
# into row 7). Rock there shows as something other than the bare ground colour.
ROWS = range(0, 7)
COLUMNS = range(5, 20)

OPEN_ARENA = "#ferrovoxmap\n" + "\n".join(
    ("." * 5 + "X" + "." * 13 + "Y" + "." * 5) if r == 10 else "." * 25 for r in range(19)) + "\n"


def read_png(path):
    """(width, height, rows of RGBA bytes) of an 8-bit RGBA PNG without filters."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, size = 8, b"", None
    while pos < len(data):
        n = struct.unpack(">I", data[pos:pos + 4])[0]
        tag, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        assert zlib.crc32(tag + body) == struct.unpack(">I", data[pos + 8 + n:pos + 12 + n])[0]
        if tag == b"IHDR":
            size = struct.unpack(">II", body[:8]) + tuple(body[8:10])
        elif tag == b"IDAT":
            idat += body
        pos += 12 + n
    w, h, bits, kind = size
    assert (bits, kind) == (8, 6), path
    raw = zlib.decompress(idat)
    assert len(raw) == h * (1 + 4 * w), path
    return w, h, [raw[r * (1 + 4 * w) + 1:(r + 1) * (1 + 4 * w)] for r in range(h)]


def snapshot(root):
    """Every file and folder under root with its size and modification time."""
    found = {}
    for base, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(base, n)
            st = os.lstat(p)
            found[os.path.relpath(p, root)] = (st.st_size, st.st_mtime_ns, st.st_mode)
    return found


def rock_cells(img):
    """Which of those cells show rock (a cell's image may be drawn mirrored at
    random, so whole pictures of one arena differ between loads)."""
    return tuple(img.count(GROUND, (32 * c, 32 * r, 32 * c + 31, 32 * r + 31)) < 32 * 32
                 for r in ROWS for c in COLUMNS)


def rock_cells_of(text):
    """The same for an arena file."""
    rows = text.splitlines()[1:]
    return tuple(rows[r][c] not in ".XY" for r in ROWS for c in COLUMNS)


class InstalledGame(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD:
            raise unittest.SkipTest("FERROVOX_BUILD_DIR is not set")
        cls.stage = tempfile.mkdtemp(prefix="ferrovox-install-")
        env = dict(os.environ, DESTDIR=cls.stage)
        out = subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if out.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + out.stdout)
        cls.prefix = cls.stage + PREFIX
        cls.program = os.path.join(cls.prefix, "bin", "ferrovox")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.stage, ignore_errors=True)

    def test_prefix_holds_programs_data_and_desktop_files(self):
        expected = [
            "bin/ferrovox", "bin/ferrovox-sim", "share/ferrovox/readme.txt",
            "share/ferrovox/gfx/GTANKB.PCX", "share/ferrovox/sfx/boom.wav",
            "share/ferrovox/music/menu.wav", "share/ferrovox/sfx/menumove.wav",
            "share/ferrovox/maps/crossfire.txt",
            "share/applications/org.ferrovox.Ferrovox.desktop",
            "share/metainfo/org.ferrovox.Ferrovox.metainfo.xml",
            "share/man/man6/ferrovox.6.gz", "share/man/man6/ferrovox-sim.6.gz",
            "bin/ferrovox-meet", "share/man/man6/ferrovox-meet.6.gz",
            "lib/systemd/system/ferrovox-meet.service",
        ] + ["share/icons/hicolor/%dx%d/apps/ferrovox.png" % (s, s) for s in (16, 32, 48, 256)]
        for rel in expected:
            self.assertTrue(os.path.isfile(os.path.join(self.prefix, rel)), rel)
        # Only the generated data: nothing a run of the game folder wrote.
        for rel in ("constants.cfg", "controls.cfg", "players.fvs", "errorLog.txt",
                    "display.cfg"):
            self.assertFalse(os.path.exists(os.path.join(self.prefix, "share/ferrovox", rel)), rel)
        for rel in ("bin/ferrovox", "bin/ferrovox-sim", "bin/ferrovox-meet"):
            self.assertTrue(os.access(os.path.join(self.prefix, rel), os.X_OK), rel)
        # The icons: the green tank on a rounded tile, transparent corners.
        for size in (16, 24, 32, 48, 64, 128, 256):
            w, h, rows = read_png(os.path.join(
                self.prefix, "share/icons/hicolor/%dx%d/apps/ferrovox.png" % (size, size)))
            self.assertEqual((w, h), (size, size))
            self.assertLess(rows[0][3], 64)  # top-left corner: (almost) transparent
            r, g, b, a = rows[size // 2][4 * (size // 2):4 * (size // 2) + 4]
            self.assertEqual(a, 255)
            self.assertGreater(g, r)  # the tank's green hull in the middle
        # ferrovox-sim reads the installed images from any working folder.
        out = subprocess.run([os.path.join(self.prefix, "bin/ferrovox-sim"), "--arena",
                              os.path.join(self.prefix, "share/ferrovox/maps/crossfire.txt"),
                              "--updates", "3"], cwd="/", stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("result over", out.stdout)

    def test_desktop_entry_and_description_validate(self):
        apps = os.path.join(self.prefix, "share/applications/org.ferrovox.Ferrovox.desktop")
        meta = os.path.join(self.prefix, "share/metainfo/org.ferrovox.Ferrovox.metainfo.xml")
        for args in (["desktop-file-validate", apps],
                     ["appstreamcli", "validate", "--no-net", "--pedantic", meta]):
            out = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.assertEqual(out.returncode, 0, "%s:\n%s" % (args[0], out.stdout))

    def test_translations_are_installed(self):
        """Each language's catalogue where gettext looks for it, and its name,
        summary and description in the desktop entry and the AppStream file."""
        with open(os.path.join(SOURCE, "po", "LINGUAS")) as f:
            languages = [l.strip() for l in f if l.strip() and not l.startswith("#")]
        self.assertEqual(languages, ["de", "es", "fr", "pl", "pt_BR"])
        apps = open(os.path.join(self.prefix, "share/applications/org.ferrovox.Ferrovox.desktop"),
                    encoding="utf-8").read().splitlines()
        meta = open(os.path.join(self.prefix, "share/metainfo/org.ferrovox.Ferrovox.metainfo.xml"),
                    encoding="utf-8").read()
        for lang in languages:
            mo = os.path.join(self.prefix, "share/locale", lang, "LC_MESSAGES", "ferrovox.mo")
            self.assertTrue(os.path.isfile(mo), mo)
            manual = os.path.join(self.prefix, "share/ferrovox", "readme.%s.txt" % lang)
            self.assertTrue(os.path.isfile(manual), manual)
            for key in ("Name", "GenericName", "Comment", "Keywords"):
                self.assertTrue(any(l.startswith("%s[%s]=" % (key, lang)) for l in apps),
                                "%s[%s]" % (key, lang))
            for tag in ("summary", "p", "li", "caption"):
                self.assertIn('<%s xml:lang="%s">' % (tag, lang), meta)
        self.assertIn("Comment[de]=Ein Panzerduell für zwei Spieler an einer Tastatur", apps)

    def test_manual_pages_render(self):
        for page, words in (("ferrovox", ["XDG_DATA_HOME", "F11", "players.fvs"]),
                            ("ferrovox-sim", ["--dump-arena", "--gfx"]),
                            ("ferrovox-meet", ["--listen", "--secret-file", "turnserver"])):
            path = os.path.join(self.prefix, "share/man/man6/%s.6.gz" % page)
            out = subprocess.run(["man", "-l", path], stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, text=True,
                                 env=dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="80"))
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(out.stderr.strip(), "", out.stderr)  # no groff warnings
            text = out.stdout.replace("\u2010", "-").replace("\u2212", "-")
            for w in words:
                self.assertIn(w, text, page)

    def test_meeting_service_unit_runs_the_installed_program_unprivileged(self):
        unit = open(os.path.join(self.prefix, "lib/systemd/system/ferrovox-meet.service")).read()
        lines = [l.strip() for l in unit.splitlines()]
        self.assertIn("DynamicUser=yes", lines)
        self.assertIn("Restart=on-failure", lines)
        starts = [l[len("ExecStart="):] for l in lines if l.startswith("ExecStart=")]
        self.assertEqual(len(starts), 1)
        self.assertTrue(starts[0].startswith("ferrovox-meet --listen "), starts[0])
        # The installed program answers its command line.
        out = subprocess.run([os.path.join(self.prefix, "bin/ferrovox-meet"), "--help"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("--listen ADDRESS:PORT", out.stdout)
        out = subprocess.run([os.path.join(self.prefix, "bin/ferrovox-meet")],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(out.returncode, 2)

    def test_installed_game_keeps_the_users_files_in_the_users_folder(self):
        before = snapshot(self.prefix)
        with Game(program=self.program) as g:
            self.assertFalse(os.path.exists(g.dir))  # made on the first start
            g.start()
            g.wait_menu()
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
            for rel in ("constants.cfg", "controls.cfg", "players.fvs", "errorLog.txt"):
                self.assertTrue(g.exists(rel), rel)
            self.assertTrue(os.path.isdir(g.path("maps")))
            self.assertTrue(os.path.isdir(g.path("replays")))
            lines = g.log_lines()
            self.assertTrue(lines[1].endswith("data folder: %s/share/ferrovox" % self.prefix),
                            lines[:3])
            self.assertTrue(lines[2].endswith("user folder: %s" % g.dir), lines[:3])
            self.assertIn("loading bitmap resource: %s/share/ferrovox/gfx/ARMORBAR.PCX"
                          % self.prefix, g.log_text())
            self.assertEqual(os.listdir(g.workdir), [])  # nothing in the working folder
            self.assertEqual(os.listdir(g.home), [])     # XDG_DATA_HOME wins over HOME

            # A user's arena joins the list after the installed ones; one with
            # an installed arena's name takes that arena's place.
            g.write_file("maps/zz_mine.txt", OPEN_ARENA)
            g.write_file("maps/crossfire.txt", OPEN_ARENA)
            installed = len(os.listdir(os.path.join(self.prefix, "share/ferrovox/maps")))
            g.start()
            seen = [g.wait_menu()]
            for step in range(installed + 1):
                g.tap(Keys.RIGHT)
                time.sleep(0.3)
                seen.append(g.wait_menu())
                if step == installed - 1:
                    g.screenshot("user-arena")
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
        # installed + 1 entries: the last step wraps around to the first.
        shown = [rock_cells(im) for im in seen]
        self.assertEqual(shown[-1], shown[0])
        shown = shown[:-1]
        maps = os.path.join(self.prefix, "share/ferrovox/maps")
        files = {n: rock_cells_of(open(os.path.join(maps, n), encoding="latin-1").read())
                 for n in os.listdir(maps)}
        user = rock_cells_of(OPEN_ARENA)
        self.assertNotIn(files["crossfire.txt"], [v for n, v in files.items() if n != "crossfire.txt"]
                         + [user])  # so the screens tell the user's crossfire from ours
        expected = [v for n, v in files.items() if n != "crossfire.txt"] + [user, user]
        self.assertEqual(sorted(shown), sorted(expected))
        self.assertEqual(shown[-1], user)  # the user's own arena comes last
        self.assertEqual(snapshot(self.prefix), before)  # nothing written under the prefix

    def test_home_without_xdg_data_home(self):
        with Game(program=self.program) as g:
            del g.env["XDG_DATA_HOME"]
            g.start()
            g.wait_menu()
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
            user = os.path.join(g.home, ".local", "share", "ferrovox")
            for rel in ("constants.cfg", "players.fvs", "errorLog.txt"):
                self.assertTrue(os.path.isfile(os.path.join(user, rel)), rel)


class PortableGame(unittest.TestCase):
    def test_game_folder_keeps_its_files_beside_the_executable(self):
        work = tempfile.mkdtemp(prefix="ferrovox-work-")
        try:
            with Game(workdir=work) as g:
                xdg = os.path.join(g.root, "xdg")
                g.env["XDG_DATA_HOME"] = xdg
                g.start()
                g.wait_menu()
                g.tap(Keys.ESC, hold=0.3)
                self.assertEqual(g.wait_exit(), 0)
                for rel in ("constants.cfg", "players.fvs", "errorLog.txt"):
                    self.assertTrue(g.exists(rel), rel)
                self.assertIn("loading bitmap resource: ./gfx/ARMORBAR.PCX", g.log_text())
                self.assertNotIn("folder:", g.log_text())  # the log as it always was
                self.assertFalse(g.exists("replays"))
                self.assertFalse(os.path.exists(xdg))
                self.assertEqual(os.listdir(g.home), [])
                self.assertEqual(os.listdir(work), [])
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
