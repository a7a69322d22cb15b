// A live match drawn again only where it changed must look, frame after
// frame, exactly like the same frame drawn whole, in the back buffer and on
// the screen: real matches between
// computer drivers on shipped arenas (moving tanks, shots, smoke, worn rock,
// the clock's warning and alarm, the end box), with the game's own images.
#include "ShellFixture.h"
#include "ai/ComputerDriver.h"
#include "control/ControlSource.h"
#include "match/MatchRun.h"
#include "shell/ScaledDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct RepaintCase {
    const char* arena;
    AiLevel green;
    AiLevel red;
    std::int32_t updatesPerMatch; // the match's clock
    std::uint32_t seed;
    int updatesPerFrame;
    bool timeUp; // the clock runs out (else a tank is destroyed)
};

class MatchRepaintTest : public ::testing::TestWithParam<RepaintCase> {
  protected:
    void SetUp() override {
        game = makeDrawingGameState(32, true);
        int loaded = 0;
        for (BITMAP* image : game->resources().images())
            loaded += image != nullptr;
        ASSERT_EQ(loaded, GFX_COUNT) << "the game's images: build game_data first";
        whole = create_bitmap_ex(32, 800, 600);
        set_clip_rect(whole, 0, 0, 799, 599);
        // A memory bitmap stands in for the window: what reaches the screen
        // must be the whole frame too.
        screen = create_bitmap_ex(32, 800, 600);
        clear_to_color(screen, 0);
        // And a 1.5x window (the default on a 1920x1080 desktop): only the
        // changed rectangles are scaled into it.
        scaled = create_bitmap_ex(32, SCALED.screenW, SCALED.screenH);
        scaledWhole = create_bitmap_ex(32, SCALED.screenW, SCALED.screenH);
        clear_to_color(scaled, 0);
        scratch = create_bitmap_ex(32, SCALED.w, SCALED.h);
        last = create_bitmap_ex(32, 800, 600);
    }
    void TearDown() override {
        game->stage().world().destroyStores();
        releaseDrawingGameState(*game);
        if (whole)
            destroy_bitmap(whole);
        if (screen)
            destroy_bitmap(screen);
        screen = nullptr;
        destroy_bitmap(scaled);
        destroy_bitmap(scaledWhole);
        destroy_bitmap(scratch);
        destroy_bitmap(last);
    }
    // The frame just drawn onto the 1.5x window as the display shows it: a
    // whole frame scaled whole (and kept as the picture last shown), else
    // only what changed in the rectangles shown, through a scratch bitmap.
    void showScaled() {
        BITMAP* drawn = game->canvas().bitmap();
        if (game->repaint().wasWhole()) {
            drawScaled(drawn, scaled, SCALED, 0, 600, row, sharp);
            blit(drawn, last, 0, 0, 0, 0, 800, 600);
        } else {
            showChanges(drawn, last, scratch, scaled, SCALED, game->repaint().shown(),
                        game->repaint().shownCount(), row, sharp);
        }
    }
    // Rows of the 1.5x window that differ from the whole frame scaled.
    int scaledRowsDifferingFromWhole() {
        drawScaled(whole, scaledWhole, SCALED, 0, 600, wholeRow, wholeSharp);
        int rows = 0;
        for (int y = 0; y < SCALED.screenH; ++y)
            rows += std::memcmp(scaled->line[y], scaledWhole->line[y],
                                static_cast<std::size_t>(SCALED.screenW) * 4) != 0;
        return rows;
    }
    // The same frame drawn whole into its own bitmap; the rows that differ.
    int rowsDifferingFromWhole(const MatchRun& run) {
        BITMAP* drawn = game->canvas().bitmap();
        game->canvas().attach(whole);
        game->composeMatchFrame(run.matchOver, run.timeUp, run.winner);
        game->canvas().attach(drawn);
        return rowsDiffering(drawn, whole);
    }
    static int rowsDiffering(BITMAP* a, BITMAP* b) {
        int rows = 0;
        for (int y = 0; y < 600; ++y)
            rows += std::memcmp(a->line[y], b->line[y], 800 * 4) != 0;
        return rows;
    }

    std::unique_ptr<GameState> game;
    BITMAP* whole = nullptr;
    const Placement SCALED = windowPlacementOfWidth(1200);
    BITMAP* scaled = nullptr;
    BITMAP* scaledWhole = nullptr;
    BITMAP* scratch = nullptr;
    BITMAP* last = nullptr; // the picture as last shown on the 1.5x window
    std::vector<std::uint8_t> row, wholeRow;
    SharpScaler sharp, wholeSharp;
};

TEST_P(MatchRepaintTest, EveryFrameEqualsTheWholeFrame) {
    const RepaintCase& c = GetParam();
    game->stage().tuning().logicFramesPerMatch = c.updatesPerMatch;
    ASSERT_TRUE(game->stage().arena().loadArenaFile((std::string("maps/") + c.arena).c_str()));
    game->buildTileMasks();
    game->players().greenName() = "Green Player";
    game->players().redName() = "Red Player";
    game->stage().world().screenWidth = 800;
    game->stage().world().screenHeight = 600;
    game->stage().world().resetTanks();
    ASSERT_TRUE(game->stage().world().createShots());
    ASSERT_TRUE(game->stage().world().createParticles());
    MatchRun run;
    run.start(game->stage().world());
    ComputerDriver green(c.green, computerDriverSeed(c.seed, 0));
    ComputerDriver red(c.red, computerDriverSeed(c.seed, 1));
    std::int32_t firstTiles[ARENA_ROWS][ARENA_COLUMNS];
    std::memcpy(firstTiles, game->stage().arena().tiles, sizeof firstTiles);

    // Something else drew on the back buffer (another screen, a message):
    // the next frame must be whole again.
    game->canvas().present();
    int frames = 0, inRects = 0;
    long long paintedPixels = 0, shownPixels = 0;
    for (int update = 1; !run.finished() && update < 20000; ++update) {
        driveUpdate(run, game->stage().world(), green, red);
        if (update % c.updatesPerFrame != 0)
            continue;
        if (update == 600)
            game->canvas().messageBand("a message over the match");
        game->drawMatchFrame(run.matchOver, run.timeUp, run.winner);
        ++frames;
        ASSERT_EQ(rowsDifferingFromWhole(run), 0) << "frame after update " << update;
        ASSERT_EQ(rowsDiffering(screen, whole), 0) << "screen after update " << update;
        showScaled();
        if (frames % 16 == 0) {
            ASSERT_EQ(scaledRowsDifferingFromWhole(), 0) << "1.5x window after update " << update;
        }
        if (update == 600 || frames == 1) {
            EXPECT_TRUE(game->repaint().wasWhole()) << "update " << update;
        } else if (!game->repaint().wasWhole()) {
            ++inRects;
            for (int i = 0; i < game->repaint().rectCount(); ++i) {
                const PixelBox& r = game->repaint().rect(i);
                paintedPixels += static_cast<long long>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
            }
            for (int i = 0; i < game->repaint().shownCount(); ++i) {
                const PixelBox& r = game->repaint().shown()[i];
                shownPixels += static_cast<long long>(r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1);
            }
        }
    }
    ASSERT_TRUE(run.matchOver) << "the match was to end in the test";
    EXPECT_EQ(run.timeUp, c.timeUp);
    // The matches wore rock down, so changed cells were drawn too.
    EXPECT_NE(std::memcmp(firstTiles, game->stage().arena().tiles, sizeof firstTiles), 0);
    // And the point of it: most frames drew a small part of the picture.
    EXPECT_GT(inRects, frames * 8 / 10);
    EXPECT_LT(paintedPixels / std::max(inRects, 1), 800 * 600 / 3);
    // And what goes to the screen (every frame of it checked above) is less
    // again.
    EXPECT_LT(shownPixels, paintedPixels * 3 / 4);
}

// A destroyed tank with explosions and the run-out; a clock short enough for
// its warning, alarm and "Time is up"; a frame after every update, or after
// several as a loaded machine draws.
INSTANTIATE_TEST_SUITE_P(Matches, MatchRepaintTest,
                         ::testing::Values(RepaintCase{"quarry.txt", AiLevel::Ace, AiLevel::Ace,
                                                       9000, 7u, 1, false},
                                           RepaintCase{"rock_maze.txt", AiLevel::Rookie,
                                                       AiLevel::Rookie, 600, 11u, 1, true},
                                           RepaintCase{"rock_maze.txt", AiLevel::Veteran,
                                                       AiLevel::Ace, 9000, 3u, 4, false}));

} // namespace
