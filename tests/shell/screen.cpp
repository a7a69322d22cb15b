// The shared screen pieces and the main menu, drawn into a memory bitmap.
#include "ShellFixture.h"
#include "menu/MainMenuLogic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Stands in for the display: the screen is a memory bitmap and the graphics
// driver reports 800 by 600, so what is copied to the screen can be read back.
class FakeDisplay {
  public:
    // Allegro's globals gfx_driver and screen are saved before they are replaced, and the bitmap
    // is filled with a known colour so that a pixel nobody copied to can be told apart afterwards.
    explicit FakeDisplay(int fill) {
        driver.w = 800;
        driver.h = 600;
        savedDriver = gfx_driver;
        savedScreen = screen;
        bitmap = create_bitmap_ex(32, 800, 600);
        clear_to_color(bitmap, fill);
        gfx_driver = &driver;
        screen = bitmap;
    }
    // The globals go back first and the bitmap is destroyed last, so screen never points at a
    // freed bitmap. As a local in a test body this runs before the fixture's TearDown, which then
    // sees the saved driver and screen again.
    ~FakeDisplay() {
        screen = savedScreen;
        gfx_driver = savedDriver;
        destroy_bitmap(bitmap);
    }
    int at(int x, int y) const { return getpixel(bitmap, x, y); }

  private:
    // Zeroed by the braces; the constructor fills in just the width and height. It must live as
    // long as gfx_driver points at it, which is why it is a member and not a local of the
    // constructor.
    GFX_DRIVER driver{};
    GFX_DRIVER* savedDriver = nullptr;
    BITMAP* savedScreen = nullptr;
    BITMAP* bitmap = nullptr;
};

// Builds a new game state for each test and releases it afterwards, so images, tiles and tank
// positions set by one test do not reach the next.
class ScreenPieces : public ::testing::Test {
  protected:
    void SetUp() override { game = makeDrawingGameState(32, false); }
    void TearDown() override { releaseDrawingGameState(*game); }

    int at(int x, int y) const { return getpixel(game->canvas().bitmap(), x, y); }

    // A square image filled with the colour where the predicate holds and
    // transparent elsewhere.
    template <typename F> BITMAP* image(int size, int color, F solid) {
        BITMAP* b = create_bitmap_ex(32, size, size);
        // Allegro's masked drawing skips pixels of this colour. At 32 bits it is 255,0,255, so an
        // image colour passed in must differ from it or it would vanish.
        clear_to_color(b, bitmap_mask_color(b));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (solid(x, y))
                    putpixel(b, x, y, color);
        // The caller receives the bitmap; the tests hand it on to setImage and do not destroy it
        // themselves.
        return b;
    }

    std::unique_ptr<GameState> game;
};

} // namespace

// Three patterns cover a partly tinted inside, an untouched one and a full one. The outline must
// look the same in all three.
TEST_F(ScreenPieces, BoxTintsThroughItsPatternAndHasAnOutline) {
    const int under = makecol(10, 20, 30);
    struct Case {
        const char* name;
        bool (*solid)(int, int);
        bool insideFilledEverywhere;
        bool insideUntouchedEverywhere;
    } cases[] = {
        {"checker", [](int x, int y) { return (x + y) % 2 == 0; }, false, false},
        {"fully transparent", [](int, int) { return false; }, false, true},
        {"fully opaque", [](int, int) { return true; }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_to_color(game->canvas().bitmap(), under);
        // The pattern's own colour, 1,1,1, is neither the fill nor the colour underneath. It only
        // selects pixels: if it were copied into the box, the sum check below would fail.
        game->resources().setImage(GFX_PATTERN, image(4, makecol(1, 1, 1), c.solid));
        // The numbers are a centre and half sizes: 400 - 80 = 320 to 400 + 80 = 480 across, and
        // 300 - 40 = 260 to 300 + 40 = 340 down.
        game->canvas().box(400, 300, 80, 40, game->palette().white, game->palette().grey);
        // Outline exactly on x 320..480, y 260..340.
        EXPECT_EQ(at(320, 260), game->palette().white);
        EXPECT_EQ(at(480, 340), game->palette().white);
        EXPECT_EQ(at(400, 260), game->palette().white);
        EXPECT_EQ(at(319, 300), under);
        EXPECT_EQ(at(481, 300), under);
        EXPECT_EQ(at(400, 259), under);
        // The scan starts two pixels inside the outline, so no outline pixel is counted as neither
        // filled nor untouched.
        int filled = 0, untouched = 0;
        for (int y = 262; y < 338; ++y) {
            for (int x = 322; x < 478; ++x) {
                filled += at(x, y) == game->palette().grey;
                untouched += at(x, y) == under;
            }
        }
        // 76 rows of 156 pixels make 11856. Both sides are even, so a checker pattern fills
        // exactly half, 5928, wherever the pattern starts.
        int all = (338 - 262) * (478 - 322);
        EXPECT_EQ(filled + untouched, all);
        if (c.insideFilledEverywhere)
            EXPECT_EQ(filled, all);
        else if (c.insideUntouchedEverywhere)
            EXPECT_EQ(untouched, all);
        else
            EXPECT_EQ(filled, all / 2);
    }
}

TEST_F(ScreenPieces, TilesAreDrawnFromTheirImagesAndMirroredCellsFlipped) {
    const int rock = makecol(200, 10, 10);
    // A rock image solid only in its left half.
    game->resources().setImage(GFX_ROCK3, image(32, rock, [](int x, int) { return x < 16; }));
    game->stage().arena().clearArena();
    // Tiles are addressed row first, then column, in cells of 32 pixels: row 2, column 3 has its
    // top-left corner at x 96, y 64.
    game->stage().arena().setTile(2, 3, TILE_ROCK3);
    game->stage().arena().setTile(2, 4, TILE_ROCK3);
    game->stage().arena().mirrored[2][4] = 1;
    game->stage().arena().setTile(5, 5, TILE_GREEN_START_MARKER);
    clear_to_color(game->canvas().bitmap(), game->palette().background);
    game->drawArenaTiles();
    // Unmirrored: left half of cell (2,3) at x 96..127.
    EXPECT_EQ(at(96 + 2, 64 + 5), rock);
    // Column 29 of the image is transparent, so the background must show through instead of the
    // mask colour.
    EXPECT_EQ(at(96 + 29, 64 + 5), game->palette().background);
    // Mirrored: right half of cell (2,4) at x 128..159.
    EXPECT_EQ(at(128 + 2, 64 + 5), game->palette().background);
    // Flipped, screen column 29 of the cell shows image column 31 - 29 = 2, which is solid. The
    // two samples swap their results compared with the unmirrored cell.
    EXPECT_EQ(at(128 + 29, 64 + 5), rock);
    // Floor and start cells show the background.
    EXPECT_EQ(at(5 * 32 + 10, 5 * 32 + 10), game->palette().background);
}

TEST_F(ScreenPieces, FooterBoxAndHints) {
    game->resources().setImage(GFX_PATTERN,
                               image(2, makecol(1, 1, 1), [](int x, int y) { return x == y; }));
    clear_to_color(game->canvas().bitmap(), game->palette().background);
    game->canvas().footer("first hint", "second hint");
    EXPECT_EQ(at(20, 545), game->palette().white);
    EXPECT_EQ(at(780, 599), game->palette().white);
    EXPECT_EQ(at(19, 570), game->palette().background);
    // Counts yellow pixels in one text line, eight rows high, within the middle 200 columns. Just
    // the presence of text is tested, so the wording of the hints can change freely.
    auto yellowRows = [&](int top) {
        int count = 0;
        for (int y = top; y < top + 8; ++y)
            for (int x = 300; x < 500; ++x)
                count += at(x, y) == game->palette().yellow;
        return count;
    };
    EXPECT_GT(yellowRows(550), 0);
    EXPECT_GT(yellowRows(560), 0);
    // Two hints are passed but yellow is expected on three lines, so footer adds text of its own.
    // The line at 570 must stay empty.
    EXPECT_GT(yellowRows(590), 0);
    EXPECT_EQ(yellowRows(570), 0);
}

TEST_F(ScreenPieces, MessageBandCoversOnlyItsRows) {
    const int under = makecol(5, 6, 7);
    clear_to_color(game->canvas().bitmap(), under);
    game->canvas().showMessage("! - a message - !");
    // The band is 31 rows, 285 to 315 inclusive: white at its edges, black inside, with the text
    // on rows 296 to 303. The rows just outside, 284 and 316, keep the colour underneath.
    EXPECT_EQ(at(0, 285), game->palette().white);
    EXPECT_EQ(at(799, 290), game->palette().white);
    EXPECT_EQ(at(3, 300), game->palette().black);
    EXPECT_EQ(at(10, 315), game->palette().white);
    EXPECT_EQ(at(10, 284), under);
    EXPECT_EQ(at(10, 316), under);
    int text = 0;
    for (int x = 300; x < 500; ++x)
        for (int y = 296; y < 304; ++y)
            text += at(x, y) == game->palette().white;
    EXPECT_GT(text, 0);
}

TEST_F(ScreenPieces, AMessageWiderThanTheScreenIsCutAtBothEdges) {
    const int under = makecol(5, 6, 7);
    clear_to_color(game->canvas().bitmap(), under);
    // 120 letters of Allegro's 8 pixel wide font. Centred on 800 columns, 960 - 800 = 160 pixels
    // are too many, 80 at each side.
    const std::string text(120, 'M'); // 960 pixels
    game->canvas().showMessage(text);
    // Drawn centred on a wider bitmap, the visible part is its middle 800 columns.
    BITMAP* wide = create_bitmap_ex(32, 960, 8);
    clear_to_color(wide, game->palette().black);
    // Background -1 leaves the black in place behind the letters, so every pixel of the strip can
    // be compared, not only the white ones. Screen column x matches column x + 80 here.
    textout_centre_ex(wide, font, text.c_str(), 480, 0, game->palette().white, -1);
    int differing = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 800; ++x)
            differing += at(x, 296 + y) != getpixel(wide, x + 80, y);
    destroy_bitmap(wide);
    EXPECT_EQ(differing, 0);
    // Nothing wraps onto other rows.
    int inked = 0;
    // Rows 291 to 309 are the black inside of the band. Apart from the eight text rows they must
    // hold no other colour, which would reveal letters spilling over.
    for (int y = 291; y < 310; ++y) {
        if (y >= 296 && y < 304)
            continue;
        for (int x = 0; x < 800; ++x)
            inked += at(x, y) != game->palette().black;
    }
    EXPECT_EQ(inked, 0);
    EXPECT_EQ(at(400, 284), under);
    EXPECT_EQ(at(400, 316), under);
}

TEST_F(ScreenPieces, MessageBandAloneIsCopiedToTheScreen) {
    const int shown = makecol(9, 9, 9);
    FakeDisplay display(shown);
    // With a screen as wide as the picture, screen and back buffer coordinates are the same, which
    // the comparisons below depend on.
    ASSERT_EQ(game->screenWidth(), 800);
    // Differs from the colour the display was filled with, so a row copied outside the band would
    // show up on the screen.
    clear_to_color(game->canvas().bitmap(), makecol(5, 6, 7));
    game->canvas().showMessage("! - a message - !");
    for (int x : {0, 400, 799}) {
        SCOPED_TRACE(x);
        // Rows 285 to 315 come from the back buffer, nothing else.
        EXPECT_EQ(display.at(x, 284), shown);
        EXPECT_EQ(display.at(x, 285), game->palette().white);
        EXPECT_EQ(display.at(x, 300), game->palette().black);
        EXPECT_EQ(display.at(x, 315), game->palette().white);
        EXPECT_EQ(display.at(x, 316), shown);
        EXPECT_EQ(display.at(x, 0), shown);
        EXPECT_EQ(display.at(x, 599), shown);
    }
    // Comparing with the back buffer covers the lettering too, which the single samples above may
    // miss. All 31 * 800 = 24800 pixels must match.
    int copied = 0;
    for (int y = 285; y <= 315; ++y)
        for (int x = 0; x < 800; ++x)
            copied += display.at(x, y) == at(x, y);
    EXPECT_EQ(copied, 31 * 800);
}

// Every menu screen starts from the same backdrop: cleared, the arena's
// tiles, the panels without the clock, then both tanks over everything.
TEST_F(ScreenPieces, EveryMenuScreenDrawsTheSameBackdropInOrder) {
    const int rock = makecol(200, 10, 10);
    const int status = makecol(0, 60, 0);
    const int green = makecol(0, 250, 0);
    // Close to the 32-bit mask colour 255,0,255 but not equal to it, so the tank is still drawn as
    // solid.
    const int red = makecol(250, 0, 250);
    const int clock = makecol(0, 0, 200);
    auto solid = [](int, int) { return true; };
    game->resources().setImage(GFX_ROCK3, image(32, rock, solid));
    game->resources().setImage(GFX_STATUS, image(140, status, solid));
    game->resources().setImage(GFX_GTANKB, image(31, green, solid));
    game->resources().setImage(GFX_RTANKB, image(31, red, solid));
    game->resources().setImage(GFX_TIME, image(20, clock, solid));
    // A fully transparent pattern makes boxes tint nothing, so the backdrop can still be sampled
    // where a screen draws a box over it.
    game->resources().setImage(GFX_PATTERN,
                               image(2, makecol(1, 1, 1), [](int, int) { return false; }));
    game->stage().arena().clearArena();
    game->stage().arena().setTile(0, 0, TILE_ROCK3);  // under the left panel
    // Row 10, column 4 covers x 128 to 159 and y 320 to 351. The tank placed at its centre,
    // 144,336, is 31 pixels wide and leaves column 128 free, where the rock can still be seen.
    game->stage().arena().setTile(10, 4, TILE_ROCK3); // under the green tank
    game->stage().world().greenTank.position = {144.0f, 336.0f};
    // Inside the 140 pixel wide panel image, so red at this point proves that the tanks are drawn
    // after the panels.
    game->stage().world().redTank.position = {110.0f, 110.0f}; // over the left panel
    game->players().greenName().clear();
    game->players().redName().clear();
    game->stage().world().ticksLeft = 840; // a clock would show here if one were drawn

    const std::vector<std::pair<const char*, std::function<void()>>> screens = {
        {"backdrop", [&] { game->drawBackdrop(); }},
        {"main menu", [&] { game->drawMainMenu(mainMenuEntries, MENU_ENTRY_COUNT, 0); }},
        {"choose players", [&] { game->drawChoosePlayers("", -1, ""); }},
        {"scores", [&] { game->drawScores(0); }},
        {"manual", [&] { game->drawManualPage({}, 0); }},
    };
    for (const auto& [name, draw] : screens) {
        SCOPED_TRACE(name);
        // A colour that no part of the backdrop uses. A screen that forgot to clear would leave
        // it, or the previous screen's picture, on the floor.
        clear_to_color(game->canvas().bitmap(), makecol(1, 2, 3));
        draw();
        EXPECT_EQ(at(700, 300), game->palette().background); // cleared floor
        EXPECT_EQ(at(128, 345), rock);                       // tile beside the tank
        EXPECT_EQ(at(5, 5), status);                         // panel over the tile
        EXPECT_EQ(at(144, 336), green);                      // tank over the tile
        EXPECT_EQ(at(42, 67), green);                        // panel picture over the panel
        EXPECT_EQ(at(758, 67), red);
        EXPECT_EQ(at(110, 110), red);
        EXPECT_EQ(at(400, 5), game->palette().background); // no clock
    }
}

TEST_F(ScreenPieces, MainMenuShowsTheWholePicture) {
    const int shown = makecol(9, 9, 9);
    FakeDisplay display(shown);
    game->resources().setImage(GFX_PATTERN,
                               image(2, makecol(1, 1, 1), [](int x, int y) { return x == y; }));
    game->stage().arena().clearArena();
    // Nothing else is called to show the picture, so drawMainMenu itself has to copy the whole
    // back buffer to the screen.
    game->drawMainMenu(mainMenuEntries, MENU_ENTRY_COUNT, 0);
    int same = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            same += display.at(x, y) == at(x, y);
    EXPECT_EQ(same, 800 * 600);
}

// The menu with the game's own images: the selected entry in yellow, the
// others in black, at their rows.
TEST(MainMenuDrawing, EntriesAtTheirRowsWithTheSelectionInYellow) {
    // This test does not use the fixture, so it makes its own state and has to release it at the
    // end.
    auto game = makeDrawingGameState(32, true);
    ASSERT_NE(game->resources().image(GFX_TANKTRACK), nullptr) << "game images missing";
    game->stage().arena().clearArena();
    game->drawMainMenu(mainMenuEntries, MENU_ENTRY_COUNT, 2);
    auto count = [&](int top, int color) {
        int n = 0;
        for (int y = top; y < top + 8; ++y)
            for (int x = 330; x < 470; ++x)
                n += getpixel(game->canvas().bitmap(), x, y) == color;
        return n;
    };
    // Nine entries: the box reaches 60 pixels above and below the middle.
    static_assert(MENU_ENTRY_COUNT == 9, "the rows below are those of nine entries");
    // Entries are ten pixels apart, so the eight-row windows that count looks at never overlap and
    // one entry's colour cannot be taken for its neighbour's.
    const int rows[] = {264, 274, 284, 294, 304, 314, 324, 334, 344};
    for (int i = 0; i < MENU_ENTRY_COUNT; ++i) {
        SCOPED_TRACE(i);
        // Both colours are checked in both directions: the selected entry has yellow and no
        // lightGrey, the others lightGrey and no yellow.
        EXPECT_EQ(count(rows[i], game->palette().yellow) > 0, i == 2);
        EXPECT_EQ(count(rows[i], game->palette().lightGrey) > 0, i != 2);
    }
    EXPECT_GT(count(242, game->palette().white), 0); // the title
    EXPECT_EQ(getpixel(game->canvas().bitmap(), 320, 240), game->palette().white);
    EXPECT_EQ(getpixel(game->canvas().bitmap(), 480, 360), game->palette().white);
    releaseDrawingGameState(*game);
}

namespace {

// Runs body in a fresh folder holding a "maps" folder with the given files.
template <typename F>
void withArenaFiles(const std::vector<std::pair<std::string, std::string>>& files, F body) {
    startAllegroWithoutDisplay();
    char original[4096];
    // The working folder belongs to the whole process, so it is remembered here and put back for
    // the tests that follow.
    ASSERT_NE(getcwd(original, sizeof original), nullptr);
    // mkdtemp writes the chosen name over the X letters, so this has to be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/ferrovox-arenas-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    ASSERT_EQ(chdir(folder), 0);
    ASSERT_EQ(mkdir("maps", 0755), 0);
    for (const auto& [name, text] : files) {
        std::FILE* out = std::fopen(("maps/" + name).c_str(), "w");
        ASSERT_NE(out, nullptr);
        std::fputs(text.c_str(), out);
        std::fclose(out);
    }
    // A failed ASSERT inside body returns from body alone, so the steps that put the working
    // folder back still run.
    body();
    // Leaves the temporary folder before it is deleted, so the process is not left in a folder
    // that no longer exists.
    ASSERT_EQ(chdir(original), 0);
    std::system((std::string("rm -rf ") + folder).c_str());
}

// An arena whose top-left cell is kind, with the start cells on row 2 (no
// red start when withRed is false).
std::string arenaText(char kind, bool withRed = true) {
    std::string text = "#ferrovoxmap\n";
    for (int r = 0; r < ARENA_ROWS; ++r) {
        std::string row(ARENA_COLUMNS, '.');
        if (r == 0)
            row[0] = kind;
        if (r == 2) {
            // Tanks stand at cell centres: row 2, column 1 gives x 1 * 32 + 16 = 48 and y 2 * 32 +
            // 16 = 80, and column 23 gives x 752. The switching test expects these numbers.
            row[1] = 'X';
            if (withRed)
                row[23] = 'Y';
        }
        text += row + "\n";
    }
    return text;
}

// Checks a fresh start as well as the places: green faces 0 degrees and red 180, and the armour
// and heat that the switching test spoils beforehand are back at their starting values.
void expectTanksOnTheirStarts(const GameState& game, Vec2 green, Vec2 red) {
    EXPECT_EQ(game.stage().world().greenTank.position.x, green.x);
    EXPECT_EQ(game.stage().world().greenTank.position.y, green.y);
    EXPECT_EQ(game.stage().world().redTank.position.x, red.x);
    EXPECT_EQ(game.stage().world().redTank.position.y, red.y);
    EXPECT_EQ(game.stage().world().greenTank.bodyAngle, 0.0f);
    EXPECT_EQ(game.stage().world().greenTank.gunAngle, 0.0f);
    EXPECT_EQ(game.stage().world().redTank.bodyAngle, 180.0f);
    EXPECT_EQ(game.stage().world().redTank.gunAngle, 180.0f);
    EXPECT_EQ(game.stage().world().greenTank.armor, game.stage().tuning().maxArmor);
    EXPECT_EQ(game.stage().world().redTank.heat, 0.0f);
}

} // namespace

TEST(ArenaSwitching, StepsThroughTheFilesAndPutsTheTanksOnTheirStartCells) {
    withArenaFiles({{"rocky.txt", arenaText('B')}, {"nored.txt", arenaText('3', false)}}, [] {
        GameState game;
        game.stage().tuning() = Constants{};
        ASSERT_EQ(game.buildArenaList(), 2);
        // A sorted copy, so the check does not depend on the order in which the files were found.
        // The loop below looks names up by index in the game's own list.
        std::vector<std::string> names = game.arenas().names();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"nored.txt", "rocky.txt"}));
        for (int step : {0, +1, +1, -1, -1, 0}) {
            // Worked out before switchArena moves the current index. Adding 2 keeps the left side
            // of % from going negative: from entry 0, step -1 gives (0 - 1 + 2) % 2 = 1.
            const int expected = (game.arenas().current() + step + 2) % 2;
            // Position, heat and armour are spoiled before each switch, step 0 included, so values
            // left over from the previous round cannot pass the checks.
            game.stage().world().greenTank.position = {400.0f, 400.0f};
            game.stage().world().redTank.heat = 50.0f;
            game.stage().world().greenTank.armor = 1.0f;
            game.switchArena(step);
            const bool rocky = game.arenas().names()[expected] == "rocky.txt";
            SCOPED_TRACE(game.arenas().names()[expected]);
            EXPECT_EQ(game.arenas().current(), expected);
            EXPECT_EQ(game.stage().arena().tileAt(0, 0), rocky ? TILE_SOLID_ROCK : TILE_ROCK3);
            // Without a red start the red tank waits outside the screen.
            expectTanksOnTheirStarts(game, {48.0f, 80.0f},
                                     rocky ? Vec2{752.0f, 80.0f} : Vec2{-16.0f, -16.0f});
        }
        // Loading the same entry again undoes the damage to the rocks.
        const std::int32_t kind = game.stage().arena().tileAt(0, 0);
        game.stage().arena().setTile(0, 0, TILE_RUBBLE);
        // Step 0 stays on the same entry but loads it again, so the rubble must turn back into the
        // tile noted above.
        game.switchArena(0);
        EXPECT_EQ(game.stage().arena().tileAt(0, 0), kind);
    });
}

TEST(ArenaSwitching, WithoutArenaFilesTheBuiltInArenaIsUsed) {
    withArenaFiles({}, [] {
        GameState game;
        game.stage().tuning() = Constants{};
        // The maps folder exists but is empty. The list still gets one entry, so there is always
        // something to switch to.
        ASSERT_EQ(game.buildArenaList(), 1);
        EXPECT_EQ(game.arenas().names(), std::vector<std::string>{"!default"});
        // With a single entry every step wraps round to index 0, backwards as well as forwards.
        for (int step : {0, +1, -1}) {
            game.switchArena(step);
            EXPECT_EQ(game.arenas().current(), 0);
            for (int r = 0; r < ARENA_ROWS; ++r)
                for (int c = 0; c < ARENA_COLUMNS; ++c) {
                    ASSERT_EQ(game.stage().arena().tileAt(r, c), TILE_FLOOR);
                    ASSERT_FALSE(game.stage().arena().isMirrored(r, c));
                }
            // Both tanks start on row 10, in columns 5 and 20: 5 * 32 + 16 = 176, 20 * 32 + 16 =
            // 656 and 10 * 32 + 16 = 336.
            expectTanksOnTheirStarts(game, {176.0f, 336.0f}, {656.0f, 336.0f});
        }
    });
}
