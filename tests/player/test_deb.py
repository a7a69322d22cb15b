"""The Debian package (make deb): lintian finds no errors, it installs with
dpkg -i on this machine, the game starts from its desktop entry under Xvfb
and quits cleanly, and it removes cleanly, leaving the user's files alone.

Needs root (CI runs as root). The package is removed again however the test
ends, and a package left installed by an earlier, killed run is removed first."""

import glob
import os
import shlex
import subprocess
import unittest

from harness import Game, Keys

BUILD = os.environ.get("FERROVOX_BUILD_DIR", "")
ENTRY = "/usr/share/applications/org.ferrovox.Ferrovox.desktop"
UNIT = "/lib/systemd/system/ferrovox-meet.service"


def run(args, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), **kw)


def installed():
    out = run(["dpkg-query", "-W", "-f=${Status}", "ferrovox"])
    return out.returncode == 0 and "installed" in out.stdout and "not-installed" not in out.stdout


def remove_package():
    if installed():
        run(["dpkg", "-r", "ferrovox"])


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD:
            raise unittest.SkipTest("FERROVOX_BUILD_DIR is not set")
        if os.geteuid() != 0:
            raise AssertionError("installing the package with dpkg -i needs root")
        for old in glob.glob(os.path.join(BUILD, "ferrovox_*.deb")):
            os.remove(old)
        out = run(["cpack", "-G", "DEB"], cwd=BUILD)
        if out.returncode != 0:
            raise AssertionError("cpack failed:\n" + out.stdout)
        found = glob.glob(os.path.join(BUILD, "ferrovox_*_amd64.deb"))
        if len(found) != 1:
            raise AssertionError("expected one package, found %s\n%s" % (found, out.stdout))
        cls.deb = found[0]
        remove_package()  # left behind by an earlier run that was killed

    @classmethod
    def tearDownClass(cls):
        remove_package()

    def test_lintian_reports_no_errors(self):
        out = run(["lintian", "--no-tag-display-limit", self.deb])
        errors = [l for l in out.stdout.splitlines() if l.startswith("E:")]
        self.assertEqual(errors, [], out.stdout)
        warnings = [l for l in out.stdout.splitlines() if l.startswith("W:")]
        self.assertEqual(warnings, [], out.stdout)

    def test_dependencies_come_from_the_shared_libraries(self):
        out = run(["dpkg-deb", "-f", self.deb, "Depends"])
        self.assertEqual(out.returncode, 0, out.stdout)
        for package in ("liballegro4.4", "libc6", "libstdc++6", "libnettle8"):
            self.assertIn(package, out.stdout)
        # The meeting service's relay.
        out = run(["dpkg-deb", "-f", self.deb, "Recommends"])
        self.assertIn("coturn", out.stdout)

    def test_installs_starts_from_its_menu_entry_and_removes_cleanly(self):
        try:
            out = run(["dpkg", "-i", self.deb])
            if out.returncode != 0:  # missing dependencies: let apt bring them
                fixed = run(["apt-get", "install", "-f", "-y", "-q"])
                self.assertEqual(fixed.returncode, 0, out.stdout + fixed.stdout)
            self.assertTrue(installed())
            self.assertTrue(os.access("/usr/games/ferrovox", os.X_OK))
            self.assertTrue(os.access("/usr/games/ferrovox-meet", os.X_OK))
            with open(UNIT) as f:
                starts = [l[10:].split()[0] for l in f if l.startswith("ExecStart=")]
            self.assertEqual(starts, ["/usr/games/ferrovox-meet"])
            self.assertTrue(os.path.isfile("/usr/share/ferrovox/gfx/GTANKB.PCX"))
            with open(ENTRY) as f:
                execs = [l[5:].strip() for l in f if l.startswith("Exec=")]
            self.assertEqual(len(execs), 1)
            program = shlex.split(execs[0])[0]
            with Game(program=program) as g:
                g.start()
                g.wait_menu()
                g.tap(Keys.ESC, hold=0.3)
                self.assertEqual(g.wait_exit(), 0)
                self.assertTrue(g.wait_log("GameState shut down."))
                self.assertIn("data folder: /usr/share/ferrovox", g.log_text())
                out = run(["dpkg", "-r", "ferrovox"])
                self.assertEqual(out.returncode, 0, out.stdout)
                self.assertFalse(installed())
                for gone in ("/usr/games/ferrovox", "/usr/share/ferrovox", ENTRY, UNIT):
                    self.assertFalse(os.path.exists(gone), gone)
                for rel in ("constants.cfg", "players.fvs", "errorLog.txt"):
                    self.assertTrue(g.exists(rel), rel)  # the user's files stay
        finally:
            remove_package()


if __name__ == "__main__":
    unittest.main()
