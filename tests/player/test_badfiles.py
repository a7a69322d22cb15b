"""Bad files as players make them, met by the real game under Xvfb.

Arenas copied from friends, hand-edited tuning and players files, a missing or
empty manual: each gets its logged reaction and the game keeps running (the
menu answers, and the game ends with exit code 0 and a complete log).
"""

import time
import unittest

from harness import WHITE, Game, Keys, is_menu_frame, menu_selection

GOOD_ROWS = ["." * 25] * 19
GOOD_ROWS[10] = ".....X..............Y...."
GOOD_ARENA = "#ferrovoxmap\n" + "\n".join(GOOD_ROWS) + "\n"

BLACK = (0, 0, 0)
BACKGROUND = (162, 81, 24)


def message_band_shown(img):
    """The one-second message band: white stripes at rows 285..290 and 310..315 around black."""
    return (all(img.pixel(x, 287) == WHITE for x in (0, 200, 400, 799))
            and all(img.pixel(x, 312) == WHITE for x in (0, 200, 400, 799))
            and img.pixel(5, 300) == BLACK and img.pixel(795, 300) == BLACK)


def manual_shown(img):
    return all(img.pixel(x, y) == WHITE for x, y in ((70, 60), (730, 60), (70, 540), (730, 540)))


class BadFiles(unittest.TestCase):

    def finish(self, game):
        """Quits from the main menu and checks the run ended cleanly."""
        game.wait_menu()
        game.tap(Keys.ESC)
        self.assertEqual(game.wait_exit(), 0)
        lines = game.log_lines()
        self.assertTrue(lines[-2].endswith("[}ok] GameState shut down."), lines[-2:])
        self.assertTrue(lines[-1].endswith("log finished"), lines[-1])

    def select(self, game, entry):
        """Moves the menu selection down to the entry and opens it."""
        for _ in range(entry):
            game.tap(Keys.DOWN)
        game.wait_screen(lambda img: menu_selection(img) == entry, what="entry %d selected" % entry)
        game.tap(Keys.ENTER)

    def test_broken_arena_files_fall_back_and_the_menu_keeps_running(self):
        with Game() as game:
            game.clear_dir("maps")
            game.write_file("maps/empty.txt", "")
            game.write_file("maps/binary.txt", bytes(range(256)) * 64)
            game.write_file("maps/truncated.txt", "#ferrovoxmap\n" + ("3" * 25 + "\n") * 7)
            game.write_file("maps/huge.txt", "#ferrovoxmap\n" + ("B" * 25 + "\n") * 10000)
            game.write_file("maps/good.txt", GOOD_ARENA)
            game.start()
            first = game.wait_menu()
            pictures = [first]
            # Step backwards through the list: every step redraws a whole menu.
            for _ in range(10):
                game.tap(Keys.LEFT)
                time.sleep(0.3)  # let the redraw land before looking
                pictures.append(game.wait_menu())
            self.assertTrue(all(is_menu_frame(p) for p in pictures))
            # The huge file loads (its first 19 rows are rock); the unreadable ones
            # show the built-in open arena, which looks like good.txt's open floor.
            cell = (384, 192, 415, 223)  # row 6, column 12: rock only in huge.txt
            solid = [p for p in pictures if p.count(BACKGROUND, cell) < 512]
            self.assertTrue(solid, "the 10,000-line arena was never shown")
            self.assertLess(len(solid), len(pictures), "the broken arenas were never replaced")
            self.finish(game)

    def test_an_arena_without_start_cells_refuses_the_match(self):
        with Game() as game:
            game.clear_dir("maps")
            game.write_file("maps/nostart.txt", "#ferrovoxmap\n" + ("." * 25 + "\n") * 19)
            game.start()
            game.wait_menu()
            before = game.read_file("players.fvs")
            game.tap(Keys.ENTER)
            game.wait_screen(message_band_shown, what="the message band")
            game.wait_log('the map files"nostart.txt" is missing at least one tank start position!')
            self.finish(game)
            self.assertEqual(game.read_file("players.fvs"), before)

    def test_huge_negative_and_non_numeric_tuning_values(self):
        values = {
            "preferredColorDepth": "16abc",
            "framesPerSecond": "99999999999",
            "logicUpdatesPerSecond": "-5",
            "logicFramesPerMatch": "99999999999999",
            "reloadDelay": "-7",
            "maxShots": "abc",
            "maxParticles": "-99999999999",
            "heatGainPerShot": "1e999",
            "maxSpeed": "-2",
            "shotSpeed": "nan",
            "damagePerHit": "1" + "0" * 60,
        }
        with Game() as game:
            game.write_file("constants.cfg",
                            "".join("%s = %s\n" % item for item in values.items()))
            game.start()
            game.wait_menu()
            for key, value in values.items():
                game.wait_log("[msg] %s read from configfile as = %s" % (key, value))
            # A match starts and runs with the repaired values; ESC twice leaves it.
            game.tap(Keys.ENTER)
            game.wait_screen(lambda img: not is_menu_frame(img), what="the match")
            game.key_down(Keys.E)
            game.hold([Keys.D], 0.3)
            game.key_up(Keys.E)
            game.leave_match()
            self.finish(game)

    def test_a_players_file_with_a_bad_line_is_kept_and_replaced(self):
        bad = (b"3 1 7 Player.One      \n"
               b"4294967295 4294967295 4294967295 Big\n"
               b"1 0 1 \xff\xfe%s%n\n"
               b"this line is not a player\n")
        with Game() as game:
            game.write_file("players.fvs", bad)
            game.start()
            game.wait_menu()
            game.wait_log('error reading expected Scoreboard file: "players.fvs"')
            self.assertEqual(game.read_file("players.fvs.bak", binary=True), bad)
            self.assertEqual(game.read_file("players.fvs").split(),
                             ["0", "0", "0", "Player.One", "0", "0", "0", "Player.Two"])
            self.finish(game)

    def test_huge_counters_and_odd_names_load_and_show(self):
        odd = (b"4294967295 4294967295 4294967295 Big\n"
               b"1 0 1 \xff\xfe%s%n\n"
               b"0 0 0 a.b.c\n")
        with Game() as game:
            game.write_file("players.fvs", odd)
            game.start()
            game.wait_menu()
            game.wait_log("Scoreboard file successfully read.")
            self.select(game, 2)  # View Scores
            scores = game.wait_screen(lambda img: img.pixel(80, 230) == WHITE
                                      and img.pixel(720, 370) == WHITE, what="the scores")
            self.assertGreater(scores.count(WHITE, (81, 264, 719, 290)), 0)
            game.tap(Keys.ESC)
            self.finish(game)
            self.assertFalse(game.exists("players.fvs.bak"))

    def test_a_missing_sample_leaves_the_game_running_without_it(self):
        with Game() as game:
            game.remove_file("sfx/switch.wav")
            game.start()
            game.wait_menu()
            game.wait_log("[}!!] failed to load a needed sample resource: ./sfx/switch.wav")
            game.wait_log("[}!!] failed to load sample resources.")
            game.tap(Keys.ENTER)
            game.wait_screen(lambda img: not is_menu_frame(img), what="the match")
            game.tap(Keys.D)  # the lever's sound is the missing one
            game.hold([Keys.E, Keys.S], 1.0)
            game.leave_match()
            self.finish(game)

    def test_a_missing_image_ends_the_game_with_its_own_exit_code(self):
        with Game() as game:
            game.remove_file("gfx/ROCK3.PCX")
            game.start(wait_window=False)
            self.assertEqual(game.wait_exit(), 254)
            texts = [line[22:] for line in game.log_lines()]
            at = texts.index("[}!!] failed to load a needed bitmap resource: ./gfx/ROCK3.PCX")
            self.assertEqual(texts[at + 1], "[}!!] failed to load graphic resources.")
            self.assertIn("[}ok] all graphic resources released.", texts[at + 2:])
            self.assertEqual(texts[-2], "[}ok] GameState shut down.")
            self.assertTrue(game.log_lines()[-1].endswith("log finished"))

    def test_missing_and_empty_manual(self):
        with Game() as game:
            game.remove_file("readme.txt")
            game.start()
            game.wait_menu()
            self.select(game, 3)  # View Manual
            game.wait_log('[!!!] error reading "readme.txt"!')
            self.finish(game)
        with Game() as game:
            game.write_file("readme.txt", "")
            game.clear_dir("maps")
            game.write_file("maps/open.txt", GOOD_ARENA)  # open floor: no white in the rock
            game.start()
            game.wait_menu()
            self.select(game, 3)
            page = game.wait_screen(manual_shown, what="the manual page")
            # One line holding a space: no text beside the panels, above the tanks.
            self.assertEqual(page.count(WHITE, (150, 84, 650, 300)), 0)
            game.tap(Keys.ESC)
            self.finish(game)


if __name__ == "__main__":
    unittest.main()
