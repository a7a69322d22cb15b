"""The release archive (make dist): one ready-to-run folder with a README,
nothing a run of the game wrote, and the unpacked game plays under Xvfb."""

import glob
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

from harness import Game, Keys

BUILD = os.environ.get("FERROVOX_BUILD_DIR", "")


class ReleaseArchive(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD:
            raise unittest.SkipTest("FERROVOX_BUILD_DIR is not set")
        out = subprocess.run(["cmake", "--build", BUILD, "--target", "dist"],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if out.returncode != 0:
            raise AssertionError("make dist failed:\n" + out.stdout)
        found = glob.glob(os.path.join(BUILD, "ferrovox-*-linux-x86_64.tar.gz"))
        if len(found) != 1:
            raise AssertionError("expected one archive, found %s" % found)
        cls.archive = found[0]
        cls.top = os.path.basename(cls.archive)[: -len(".tar.gz")]
        cls.unpacked = tempfile.mkdtemp(prefix="ferrovox-dist-")
        with tarfile.open(cls.archive) as t:
            cls.names = t.getnames()
            t.extractall(cls.unpacked)
        cls.folder = os.path.join(cls.unpacked, cls.top)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.unpacked, ignore_errors=True)

    def test_archive_holds_one_ready_to_run_folder(self):
        self.assertTrue(all(n == self.top or n.startswith(self.top + "/") for n in self.names))
        files = {os.path.relpath(n, self.top) for n in self.names if n != self.top}
        for rel in ("ferrovox", "ferrovox-sim", "ferrovox-meet", "README.txt", "readme.txt", "gfx/GTANKB.PCX",
                    "sfx/boom.wav", "maps/crossfire.txt", "music/menu.wav", "music/match1.wav",
                    "music/match2.wav"):
            self.assertIn(rel, files)
        self.assertEqual(len([f for f in files if f.startswith("gfx/")]), 40)
        # The ten sounds of a match and the menus' three.
        self.assertEqual(len([f for f in files if f.startswith("sfx/")]), 13)
        for rel in ("constants.cfg", "players.fvs", "errorLog.txt", "display.cfg", "allegro.cfg"):
            self.assertNotIn(rel, files)
        for program in ("ferrovox", "ferrovox-sim", "ferrovox-meet"):
            path = os.path.join(self.folder, program)
            self.assertTrue(os.access(path, os.X_OK))
            libs = subprocess.run(["ldd", path], stdout=subprocess.PIPE, text=True).stdout
            self.assertNotIn("not found", libs)
        readme = open(os.path.join(self.folder, "README.txt")).read()
        self.assertIn("./ferrovox", readme)
        self.assertNotIn("@VERSION@", readme)

    def test_readme_names_every_library_the_programs_need(self):
        """Every shared library the programs load (as ldd resolves them),
        apart from the C and C++ runtime, is named in README.txt with the
        package that brings it; the package is in the apt-get line or comes
        with one there. (It once named only Allegro: without libenet the game
        did not start.)"""
        readme = open(os.path.join(self.folder, "README.txt")).read()
        install = readme.split("apt-get install", 1)[1].split(")", 1)[0].split()
        runtime = ("libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "ld-linux", "linux-vdso")
        programs = [n for n in sorted(os.listdir(self.folder))
                    if os.path.isfile(os.path.join(self.folder, n))
                    and open(os.path.join(self.folder, n), "rb").read(4) == b"\x7fELF"]
        self.assertIn("ferrovox", programs)
        for program in programs:
            needed = subprocess.run(["readelf", "-d", os.path.join(self.folder, program)],
                                    stdout=subprocess.PIPE, text=True, check=True).stdout
            sonames = [l.split("[", 1)[1].rstrip("]") for l in needed.splitlines()
                       if "(NEEDED)" in l]
            resolved = {}
            for line in subprocess.run(["ldd", os.path.join(self.folder, program)],
                                       stdout=subprocess.PIPE, text=True).stdout.splitlines():
                if "=>" in line:
                    name, path = line.split("=>", 1)
                    resolved[name.strip()] = path.split("(")[0].strip()
            for soname in sonames:
                if soname.startswith(runtime):
                    continue
                self.assertIn(soname, readme, f"{program} needs {soname}")
                owner = subprocess.run(["dpkg", "-S", os.path.realpath(resolved[soname])],
                                       stdout=subprocess.PIPE, text=True)
                if owner.returncode != 0:
                    owner = subprocess.run(["dpkg", "-S", resolved[soname]],
                                           stdout=subprocess.PIPE, text=True)
                package = owner.stdout.split(":", 1)[0].strip()
                self.assertIn(package, readme, f"{soname} comes in {package}")
                brought = package in install or any(
                    package in subprocess.run(["dpkg-query", "-W", "-f", "${Depends}", p],
                                              stdout=subprocess.PIPE, text=True).stdout
                    for p in install)
                self.assertTrue(brought, f"{package} is neither installed by the README's "
                                         f"apt-get line nor brought by it: {install}")

    def test_unpacked_game_plays_and_writes_beside_itself(self):
        with Game(game_dir=self.folder) as g:
            before = set(os.listdir(g.dir))
            g.start()
            g.wait_menu()
            g.tap(Keys.ESC, hold=0.3)
            self.assertEqual(g.wait_exit(), 0)
            for rel in ("constants.cfg", "players.fvs", "errorLog.txt"):
                self.assertTrue(g.exists(rel), rel)
            # Whatever the run wrote beside the game, README.txt names.
            readme = g.read_file("README.txt")
            for name in sorted(set(os.listdir(g.dir)) - before):
                shown = name + "/" if os.path.isdir(g.path(name)) else name
                self.assertIn(shown, readme, f"the game wrote {shown}, README.txt does not say so")
        # The match runner finds the folder's images from anywhere.
        arena = os.path.join(self.folder, "maps", "crossfire.txt")
        out = subprocess.run([os.path.join(self.folder, "ferrovox-sim"), "--arena", arena,
                              "--updates", "5"], cwd="/", stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn("result over", out.stdout)


if __name__ == "__main__":
    unittest.main()
