"""The game's window as the desktop sees it: its class is ferrovox (the
desktop entry's StartupWMClass), and it carries the game's own icon."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Game  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DESKTOP = os.path.join(HERE, "..", "..", "data", "org.ferrovox.Ferrovox.desktop")


class Window(unittest.TestCase):
    def test_class_matches_the_desktop_entry_and_the_icon_is_there(self):
        with open(DESKTOP) as f:
            wm_class = re.search(r"^StartupWMClass=(.+)$", f.read(), re.M).group(1)
        with Game() as g:
            g.start()
            g.wait_menu()
            env = dict(os.environ, DISPLAY=g.xvfb.display)
            out = subprocess.run(["xprop", "-id", str(g.window), "WM_CLASS", "WM_HINTS"],
                                 capture_output=True, text=True, timeout=10, env=env).stdout
            self.assertIn('WM_CLASS(STRING) = "%s", "%s"' % (wm_class, wm_class), out)
            self.assertRegex(out, r"bitmap id # to use for icon: 0x[0-9a-f]+")
            g.close_window()
            self.assertEqual(g.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
