// The Choose Players, Scores and manual pictures drawn into a memory bitmap:
// texts at their places as the text rule writes them (light inks outlined
// in black, rows on their plates in the ink that reads there), row
// backgrounds, the caret.
#include "ShellFixture.h"
#include "players/ScoresTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Draws the game's screens into its 800x600 back buffer and checks them pixel by pixel, one exact
// colour at a time. SetUp keeps a copy of the empty backdrop. Each test then fills the player
// lists from its own board, has the game draw a screen, and compares a text's ink with the same
// text drawn by Allegro into a reference bitmap, or counts the pixels of a row's background. The
// helpers read whatever the back buffer holds at that moment, so the draw call has to come before
// the checks on it.
class ScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // This comes first because it starts Allegro, sets the colour depth and loads the images,
        // which the bitmaps and the backdrop below depend on.
        game = makeDrawingGameState(32, true);
        reference = create_bitmap_ex(32, 800, 600);
        // The backdrop alone: its own pixels of a text colour (the panels'
        // lamps) are not ink.
        backdrop = create_bitmap_ex(32, 800, 600);
        game->drawBackdrop();
        // The copy is taken before a test draws anything. Taken later, it would hold a screen's
        // own text, and the helpers would skip that text as part of the backdrop.
        blit(game->canvas().bitmap(), backdrop, 0, 0, 0, 0, 800, 600);
    }
    void TearDown() override {
        // This frees the images and the back buffer but knows nothing of the fixture's two extra
        // bitmaps, so those are destroyed separately.
        releaseDrawingGameState(*game);
        destroy_bitmap(reference);
        destroy_bitmap(backdrop);
    }

    // Pixels of `colour` in the box that the back buffer and a reference with
    // only `draw` on it disagree about.
    int inkDifferences(int x0, int y0, int x1, int y1, int colour,
                       const std::function<void(BITMAP*)>& draw) {
        // The fill is close to black without being pure black, so black text drawn on it still
        // stands out as ink. On a pure black fill the whole box would count as ink when the colour
        // is black.
        clear_to_color(reference, makecol(1, 2, 3));
        draw(reference);
        int count = 0;
        // Both sides are reduced to "has this colour or not", so missing ink and extra ink each
        // count, while the colour behind the text does not matter. A text one pixel out of place
        // therefore gives differences on both edges of its strokes.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (getpixel(backdrop, x, y) != colour &&
                    (getpixel(game->canvas().bitmap(), x, y) == colour) !=
                        (getpixel(reference, x, y) == colour))
                    ++count;
        return count;
    }
    int count(int x0, int y0, int x1, int y1, int colour) const {
        int n = 0;
        // Both corners are included: the box 388..411 by top..top+7 is 24 by 8, or 192 pixels.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += getpixel(game->canvas().bitmap(), x, y) == colour ? 1 : 0;
        return n;
    }
    // Pixels of `colour` in the box that the backdrop alone does not have there.
    int newPixels(int x0, int y0, int x1, int y1, int colour) const {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                n += getpixel(game->canvas().bitmap(), x, y) == colour &&
                             getpixel(backdrop, x, y) != colour
                         ? 1
                         : 0;
        return n;
    }
    // Ink pixels of a text in the built-in font.
    int inkOf(const std::string& text) {
        BITMAP* scratch = create_bitmap_ex(32, 8 * static_cast<int>(text.size()), 8);
        clear_to_color(scratch, makecol(0, 0, 0));
        // A background of -1 leaves the pixels between the strokes untouched, so only the strokes
        // turn white. Each character fills an 8x8 cell, which is why the scratch bitmap is 8
        // pixels wide per character.
        textout_ex(scratch, font, text.c_str(), 0, 0, makecol(255, 255, 255), -1);
        int n = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < scratch->w; ++x)
                n += getpixel(scratch, x, y) == makecol(255, 255, 255) ? 1 : 0;
        destroy_bitmap(scratch);
        return n;
    }

    std::unique_ptr<GameState> game;
    BITMAP* reference = nullptr;
    BITMAP* backdrop = nullptr;
    // The game's name and rank lists are filled from this board rather than from game->scoreboard,
    // so it has to keep its players for as long as the screens are drawn.
    Scoreboard board;
};

TEST_F(ScreensTest, ScoresRowsFromTheOffsetAsPlainText) {
    for (int i = 0; i < 12; ++i) {
        std::string name = i == 10 ? "%s%s%n" : "Player " + std::to_string(i);
        board.addPlayer(name);
        board.findPlayer(name)->setFrom(name, static_cast<std::uint32_t>(20 - i), 1, 30);
    }
    game->players().byRank() = board.rankedPlayers();
    game->drawScores(9);
    const int white = game->palette().white;
    for (int k = 0; k < 3; ++k) {
        const std::string row = formatScoreRow(10 + k, *game->players().byRank()[9 + k]);
        const int top = 264 + 10 * k;
        EXPECT_EQ(inkDifferences(81, top, 719, top + 7, white,
                                 [&](BITMAP* b) {
                                     textout_centre_ex(b, font, row.c_str(), 400, top, white, -1);
                                 }),
                  0)
            << row;
    }
    EXPECT_EQ(game->players().byRank()[10]->name, "%s%s%n");
    EXPECT_EQ(count(81, 294, 719, 369, white), 0); // no rows after the last player
    const char* header = "Rank   Name                Score     Won   Flawless    Played";
    EXPECT_EQ(inkDifferences(81, 254, 719, 261, game->palette().yellow,
                             [&](BITMAP* b) {
                                 textout_centre_ex(b, font, header, 400, 254,
                                                   game->palette().yellow, -1);
                             }),
              0);
    EXPECT_EQ(getpixel(game->canvas().bitmap(), 80, 230), white); // the box's corners
    EXPECT_EQ(getpixel(game->canvas().bitmap(), 720, 370), white);
}

TEST_F(ScreensTest, ChoosePlayersWindowAndBackgrounds) {
    for (int i = 1; i <= 15; ++i)
        board.addPlayer("P" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    game->players().byName() = board.playersByName();
    game->players().greenName() = "P05";
    game->players().redName() = "P13";
    game->drawChoosePlayers("P13", -1, std::string(16, ' '));
    // Rows P04..P13: P05 on green, P13 highlighted (white wins over red);
    // black reads on both plates, the other rows are light grey outlined in
    // black.
    const int black = game->palette().black;
    const int grey = game->palette().lightGrey;
    for (int k = 0; k < 10; ++k) {
        const std::string name = "P" + std::string(k + 4 < 10 ? "0" : "") + std::to_string(k + 4);
        const int top = 264 + 10 * k;
        const int background = name == "P05"   ? game->palette().green
                               : name == "P13" ? game->palette().white
                                               : -1;
        for (int colour : {black, grey}) {
            EXPECT_EQ(inkDifferences(
                          241, top, 559, top + 7, colour,
                          [&](BITMAP* b) {
                              if (background == -1)
                                  outlinedReference(b, name.c_str(), 400, top, grey, black);
                              else
                                  platedReference(b, name.c_str(), 400, top, black, background);
                          }),
                      0)
                << name;
        }
        if (background != -1) {
            // The plate: the three letters' cells and a pixel all round.
            EXPECT_EQ(count(387, top - 1, 411, top + 8, background), 25 * 10 - inkOf(name)) << name;
        }
    }
    EXPECT_EQ(count(388, 254, 411, 261, grey) > 0, true); // "- register new player -"

    // Registering: no white row, the caret on place 3 (a blank: its cell
    // all dark plate, rows 253 to 262), "Name:" before the field.
    game->drawChoosePlayers("P01", 3, "abc             ");
    EXPECT_EQ(count(336 + 24, 253, 336 + 31, 262, black), 80);
    EXPECT_EQ(count(241, 264, 559, 363, game->palette().white), 0);
    EXPECT_EQ(inkDifferences(241, 254, 559, 261, grey,
                             [&](BITMAP* b) {
                                 outlinedReference(b, "Name:abc", 336 - 40, 254, grey, black,
                                                   false);
                             }),
              0);
}

TEST_F(ScreensTest, ManualLinesAreDrawnAsReadNeitherWrappedNorCut) {
    std::vector<std::string> lines;
    for (int i = 0; i < 60; ++i)
        lines.push_back("line " + std::to_string(i) + " at 100%d %s");
    // With offset 10 this line is the third row, at y 104. At 8 pixels a character it is 1992
    // pixels long, far past the right edge of the bitmap, so wrapping or cutting it would show.
    lines[12] = std::string(249, 'x');
    game->drawManualPage(lines, 10);
    const int white = game->palette().white;
    for (int i = 0; i < 45; ++i) {
        const std::string& text = lines[static_cast<std::size_t>(10 + i)];
        const int top = 84 + 10 * i;
        // Up to the box's right border, which the long line crosses.
        EXPECT_EQ(inkDifferences(
                      71, top, 729, top + 7, white,
                      [&](BITMAP* b) { textout_ex(b, font, text.c_str(), 75, top, white, -1); }),
                  0)
            << i;
    }
    EXPECT_GT(count(740, 104, 799, 111, white), 0); // the long line runs on to the edge
    // The 45 rows start at 84 and the last at 524, so a further row would put its first ink here.
    EXPECT_EQ(count(71, 534, 729, 539, white), 0);
}

TEST_F(ScreensTest, TitlesAndFooterHintsOfEachScreen) {
    board.addPlayer("Ann");
    board.addPlayer("Bob");
    game->players().greenName() = "Ann";
    game->players().redName() = "Bob";
    const std::vector<std::string> manual = {"a manual line"};
    struct Case {
        const char* what;
        std::function<void()> draw;
        int titleY;
        const char* title;
        const char* hint1;
        const char* hint2;
    } cases[] = {
        {"choose players",
         [&] {
             game->players().byName() = board.playersByName();
             game->drawChoosePlayers("Ann", -1, std::string(16, ' '));
         },
         234, "--- CHOOSE PLAYERS ---",
         "(up/down choose a player, left/right give it the green/red tank, del removes it)",
         "(move past the end of the list to register a new player; esc goes back)"},
        {"choose players while registering",
         [&] {
             game->players().byName() = board.playersByName();
             game->drawChoosePlayers("Ann", 0, std::string(16, ' '));
         },
         234, "--- CHOOSE PLAYERS ---",
         "(type the new player's name (at most 16 characters) and press enter)",
         "(esc or up/down cancel the new name)"},
        {"scores",
         [&] {
             game->players().byRank() = board.rankedPlayers();
             game->drawScores(0);
         },
         234, "--- SCORES ---",
         "(up/down and page up/page down scroll the table, home/end go to its ends)",
         "(esc goes back to the main menu)"},
        {"manual", [&] { game->drawManualPage(manual, 0); }, 64, "--- FERROVOX MANUAL ---",
         "(up/down, page up/page down and home/end scroll the text)",
         "(esc goes back to the main menu)"},
    };
    const int yellow = game->palette().yellow;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.draw();
        const std::pair<int, const char*> texts[] = {
            {c.titleY, c.title}, {550, c.hint1}, {560, c.hint2}};
        for (const auto& text : texts) {
            EXPECT_EQ(inkDifferences(21, text.first, 779, text.first + 7, yellow,
                                     [&](BITMAP* b) {
                                         textout_centre_ex(b, font, text.second, 400, text.first,
                                                           yellow, -1);
                                     }),
                      0)
                << text.second;
            EXPECT_GT(count(21, text.first, 779, text.first + 7, yellow), 0) << text.second;
        }
    }
}

TEST_F(ScreensTest, ChoosePlayersRowsOnGreenRedAndWhite) {
    for (const char* name : {"Ann", "Bob", "Cid", "Dan"})
        board.addPlayer(name);
    game->players().byName() = board.playersByName();
    game->players().greenName() = "Bob";
    game->players().redName() = "Cid";
    // The red tank's plate takes white ink (black would read only 4 to 1
    // there), the green and the white ones black.
    struct Case {
        const char* highlighted;
        int entryCursor;
        int backgrounds[4]; // Ann, Bob, Cid, Dan; -1 none
    } cases[] = {
        {"Ann", -1, {game->palette().white, game->palette().green, game->palette().red, -1}},
        {"Cid", -1, {-1, game->palette().green, game->palette().white, -1}},
        {"Bob", -1, {-1, game->palette().white, game->palette().red, -1}},
        {"Ann",
         0,
         {-1, game->palette().green, game->palette().red, -1}}, // registering: no white row
    };
    const char* const names[4] = {"Ann", "Bob", "Cid", "Dan"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.highlighted) + " " + std::to_string(c.entryCursor));
        game->drawChoosePlayers(c.highlighted, c.entryCursor, std::string(16, ' '));
        for (int k = 0; k < 4; ++k) {
            const int top = 264 + 10 * k;
            const bool onRed = c.backgrounds[k] == game->palette().red;
            for (int colour : {game->palette().white, game->palette().green, game->palette().red}) {
                const int expected = colour == c.backgrounds[k] ? 64 * 3 - inkOf(names[k])
                                     : colour == game->palette().white && onRed ? inkOf(names[k])
                                                                                : 0;
                EXPECT_EQ(newPixels(388, top, 411, top + 7, colour), expected) << names[k];
            }
        }
    }
}

TEST_F(ScreensTest, RegisterLineAndCaretAtTheFieldsEnds) {
    board.addPlayer("Ann");
    board.addPlayer("Bob");
    game->players().byName() = board.playersByName();
    game->drawChoosePlayers("Ann", -1, std::string(16, ' '));
    const int black = game->palette().black;
    const int grey = game->palette().lightGrey;
    const int yellow = game->palette().yellow;
    EXPECT_EQ(inkDifferences(241, 254, 559, 261, grey,
                             [&](BITMAP* b) {
                                 outlinedReference(b, "- register new player -", 400, 254, grey,
                                                   black);
                             }),
              0);
    EXPECT_EQ(newPixels(241, 254, 559, 261, yellow), 0); // no caret
    // The caret: its character in yellow on a dark plate over its cell and
    // a pixel above and below; the rest of the field light grey.
    for (int cursor : {0, 15}) {
        game->drawChoosePlayers("Ann", cursor, "x%s            y");
        const char* under = cursor == 0 ? "x" : "y";
        const int left = 336 + 8 * cursor;
        EXPECT_EQ(count(left, 254, left + 7, 261, yellow), inkOf(under)) << cursor;
        EXPECT_EQ(count(left, 253, left + 7, 262, black), 80 - inkOf(under)) << cursor;
        EXPECT_EQ(newPixels(241, 254, 559, 261, yellow), inkOf(under))
            << cursor; // the caret is the only yellow there
        std::string field = "Name:x%s            y";
        field[static_cast<std::size_t>(5 + cursor)] = ' ';
        EXPECT_EQ(inkDifferences(241, 254, 559, 261, grey,
                                 [&](BITMAP* b) {
                                     outlinedReference(b, field.c_str(), 296, 254, grey, black,
                                                       false);
                                 }),
                  0)
            << cursor;
    }
}

} // namespace
