// The game's own screens, run by the screen loop on a scripted platform
// without a display: keys pressed at moments of a clock that moves only when
// the loop waits, and the screen as a player would see it.
#include "FakePlatform.h"
#include "ShellFixture.h"
#include "control/Bindings.h"
#include "menu/MainMenuLogic.h"
#include "players/Scoreboard.h"
#include "replay/Replay.h"
#include "replay/ReplayLibrary.h"
#include "screens/ScreenLayout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr std::uint64_t MS = 1000;

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Pixels that differ between two 800x600 pictures in rows [y0, y1).
int differences(BITMAP* a, BITMAP* b, int y0 = 0, int y1 = 600) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < 800; ++x)
            n += getpixel(a, x, y) != getpixel(b, x, y);
    return n;
}

class ScreensOnPlatform : public ::testing::Test {
  protected:
    void SetUp() override { quitFlag = false; }
    void TearDown() override {
        if (game)
            releaseDrawingGameState(*game);
        quitFlag = false;
    }
    // A game on the test's platform with the game's own images and arenas.
    void makeGame() {
        game = makeDrawingGameState(32, true, &platform);
        ASSERT_NE(game->resources().image(GFX_TANKTRACK), nullptr) << "game images missing";
        game->buildArenaList();
    }

    FakePlatform platform;
    std::unique_ptr<GameState> game;
};

// From the main menu to Options, a key of the green tank set anew, and back:
// the key is the tank's at once and in controls.cfg, and the menu is on the
// screen again.
TEST_F(ScreensOnPlatform, MainMenuToOptionsAKeyReboundAndBack) {
    makeGame();
    std::uint64_t t = platform.now + 100 * MS;
    for (int i = 0; i < MENU_OPTIONS; ++i, t += 100 * MS)
        platform.tap(KEY_DOWN, t);
    platform.tap(KEY_ENTER, t); // Options, on its release
    t += 200 * MS;
    BITMAP* const& options = platform.snapshotAt(t);
    platform.tap(KEY_ENTER, t); // the green tank's keys
    t += 200 * MS;
    platform.tap(KEY_ENTER, t); // its first action waits for a key
    t += 200 * MS;
    platform.tap(KEY_Z, t);
    t += 200 * MS;
    platform.tap(KEY_ESC, t); // back to the list
    t += 200 * MS;
    platform.tap(KEY_ESC, t); // back to the main menu
    t += 200 * MS;
    BITMAP* const& back = platform.snapshotAt(t);
    platform.tap(KEY_ESC, t); // and out of the game

    runScreen(*game, mainMenuScreen(*game));

    EXPECT_TRUE(quitFlag.load());
    const KeyList& gunLeft = game->bindings().keys[0][ACTION_GUN_LEFT];
    ASSERT_EQ(gunLeft.count, 1);
    EXPECT_EQ(gunLeft.code[0], KEY_Z);
    EXPECT_EQ(fileText(game->bindingsFile()), bindingsText(game->bindings()));
    // The other tank's keys and the other actions are as they were.
    EXPECT_EQ(game->bindings().keys[1][ACTION_GUN_LEFT].code[0],
              defaultBindings().keys[1][ACTION_GUN_LEFT].code[0]);
    EXPECT_EQ(game->bindings().keys[0][ACTION_FIRE].code[0],
              defaultBindings().keys[0][ACTION_FIRE].code[0]);

    // The screen showed Options, then the menu with Options selected again.
    ASSERT_NE(options, nullptr);
    ASSERT_NE(back, nullptr);
    game->drawMainMenu(mainMenuEntries, MENU_ENTRY_COUNT, MENU_OPTIONS);
    EXPECT_EQ(differences(back, game->canvas().bitmap()), 0);
    EXPECT_GT(differences(options, game->canvas().bitmap()), 1000);
}

// A match between two players is stepped one update per pass of the loop,
// each at its moment on the clock and each followed by its frame, to its
// result (time up, equal armour: a draw) and the run-out; the result is
// counted for both and saved, and the match recorded.
TEST_F(ScreensOnPlatform, MatchSteppedUpdateByUpdateToItsResultAndCounted) {
    makeGame();
    ASSERT_TRUE(game->players().board().addPlayer("Ann"));
    ASSERT_TRUE(game->players().board().addPlayer("Bob"));
    game->players().greenName() = "Ann";
    game->players().redName() = "Bob";
    // The shortest match the tuning allows at two updates a second.
    game->stage().tuning().logicUpdatesPerSecond = 2;
    game->stage().tuning().logicFramesPerMatch = 120;
    const std::uint64_t start = platform.now;
    // The clock from 120 down to 0 (121 updates, the last one deciding), and
    // ten seconds of run-out counted from that one; then the results screen,
    // left with ESC a second later.
    const int updates = 120 + 20;
    const std::uint64_t ended = start + updates * 500000ull;
    platform.tap(KEY_ESC, ended + 1000000);

    runScreen(*game, localMatchScreen(*game, game->chosenSides()));

    // One frame after each update, then the results screen drawn once, in
    // its first pass after the end of the match (one pass is 10 ms).
    ASSERT_EQ(platform.presents + platform.areaPresents, updates + 1);
    for (int i = 0; i < updates; ++i)
        ASSERT_EQ(platform.presentTimes[static_cast<std::size_t>(i)] - start, (i + 1) * 500000ull)
            << "frame " << i;
    EXPECT_GE(platform.presentTimes[updates], ended);
    EXPECT_LE(platform.presentTimes[updates], ended + 10000);
    // ESC released on the results screen ended it.
    EXPECT_GE(platform.now, ended + 1050000);
    EXPECT_LT(platform.now, ended + 1100000);
    EXPECT_FALSE(quitFlag.load());

    for (const char* name : {"Ann", "Bob"}) {
        const PlayerRecord* record = game->players().board().findPlayer(name);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->gamesPlayed, 1u) << name;
        EXPECT_EQ(record->gamesWon, 0u) << name;
    }
    Scoreboard saved;
    ASSERT_TRUE(saved.load("players.fvs"));
    ASSERT_NE(saved.findPlayer("Ann"), nullptr);
    EXPECT_EQ(saved.findPlayer("Ann")->gamesPlayed, 1u);
    const std::vector<std::string> recorded = listReplayFiles(game->replaysFolder());
    ASSERT_EQ(recorded.size(), 1u);
    Replay replay;
    const ReplayReadResult read = readReplayFile(game->replaysFolder() + "/" + recorded[0], replay);
    ASSERT_TRUE(read.ok) << read.text();
    EXPECT_EQ(replay.updates, updates);
    EXPECT_TRUE(replay.result.over);
    EXPECT_TRUE(replay.result.timeUp);
    EXPECT_EQ(replay.result.winner, -1);
    // The arena is the menu's again and the tanks are home.
    EXPECT_FALSE(game->stage().world().shots);
    EXPECT_EQ(game->stage().world().greenTank.armor, game->stage().tuning().maxArmor);
}

// ESC in a match: once, the match goes on and the question stands for five
// seconds; twice within them, the match ends and counts for nobody; two ESCs
// further apart only ask twice. ENTER on the results screen plays the same
// match again, and the sitting's tally counts both.
TEST_F(ScreensOnPlatform, EscAsksOnceAndTheResultsScreenPlaysAgain) {
    struct Case {
        const char* what;
        std::vector<std::uint64_t> escAt; // seconds after the start, tapped
        std::uint64_t enterAt;            // 0: none
        std::uint32_t played;             // matches counted for Ann
        int recorded;
    } cases[] = {
        // A match lasts 70 s (140 updates at 2 a second), its results follow.
        {"one esc: played out, then esc on the results", {10, 72}, 0, 1, 1},
        {"two escs within five seconds: left, nobody counts", {10, 13}, 0, 0, 1},
        {"two escs eight seconds apart: played out", {10, 18, 72}, 0, 1, 1},
        {"enter on the results: the same match again", {145}, 71, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        std::unique_ptr<GameState> g = makeDrawingGameState(32, true, &fake);
        g->buildArenaList();
        std::filesystem::remove_all(g->replaysFolder()); // what tests before left
        ASSERT_TRUE(g->players().board().addPlayer("Ann"));
        ASSERT_TRUE(g->players().board().addPlayer("Bob"));
        g->players().greenName() = "Ann";
        g->players().redName() = "Bob";
        g->stage().tuning().logicUpdatesPerSecond = 2;
        g->stage().tuning().logicFramesPerMatch = 120;
        const std::uint64_t start = fake.now;
        for (std::uint64_t at : c.escAt)
            fake.tap(KEY_ESC, start + at * 1000000u);
        if (c.enterAt)
            fake.tap(KEY_ENTER, start + c.enterAt * 1000000u);

        runScreen(*g, localMatchScreen(*g, g->chosenSides()));

        EXPECT_FALSE(quitFlag.load());
        const PlayerRecord* ann = g->players().board().findPlayer("Ann");
        ASSERT_NE(ann, nullptr);
        EXPECT_EQ(ann->gamesPlayed, c.played);
        EXPECT_EQ(static_cast<int>(listReplayFiles(g->replaysFolder()).size()), c.recorded);
        EXPECT_EQ(g->sitting().between("Ann", "Bob").draws, static_cast<int>(c.played));
        std::filesystem::remove_all(g->replaysFolder());
        releaseDrawingGameState(*g);
        std::filesystem::remove("players.fvs");
    }
}

// A screen under the message bands: a colour of its own, drawn again when
// it is on top again.
struct BandTimes {
    std::uint64_t held = 0;    // when the screen held the band
    std::uint64_t resumed = 0; // when it was on top again
};
class UnderScreen : public Screen {
  public:
    UnderScreen(GameState& game, HeldBand band, BandTimes& times)
        : game_(game), band_(std::move(band)), times_(times) {}
    ScreenStep pass(const ScreenKeys&) override {
        if (times_.resumed)
            return ScreenStep::close();
        if (!times_.held) {
            paint();
            times_.held = game_.platform().nowMicroseconds();
            game_.canvas().holdMessage(band_);
        }
        return ScreenStep::stay();
    }
    void resumed(const ScreenKeys&) override {
        times_.resumed = game_.platform().nowMicroseconds();
        paint();
    }

  private:
    void paint() {
        clear_to_color(game_.canvas().bitmap(), makecol(10, 90, 200));
        game_.canvas().present();
    }
    GameState& game_;
    HeldBand band_;
    BandTimes& times_;
};

// A message band over the screen, held for its time or until its key; the
// screen under it is on top again and drawn again afterwards.
TEST_F(ScreensOnPlatform, AHeldMessageBandStaysItsTimeOrUntilItsKey) {
    using U = HeldBand::Until;
    struct Case {
        const char* what;
        HeldBand band;
        int key;            // tapped 300 ms after the band opens (0: none)
        int typed;          // typed 200 ms after it opens (0: none)
        std::uint64_t held; // microseconds
    };
    const Case cases[] = {
        {"a message, its time", {"! - a message - !", 1000, U::Time}, KEY_ENTER, 0, 1000 * MS},
        {"ENTER released", {"replay", 6000, U::EscEnterOrSpace}, KEY_ENTER, 0, 350 * MS},
        {"SPACE released", {"replay", 6000, U::EscEnterOrSpace}, KEY_SPACE, 0, 350 * MS},
        {"another key", {"replay", 6000, U::EscEnterOrSpace}, KEY_A, 0, 6000 * MS},
        {"no key, its time", {"replay", 6000, U::EscEnterOrSpace}, 0, 0, 6000 * MS},
        {"a key typed", {"running", 5000, U::TypedKey}, 0, 'x', 200 * MS},
        {"nothing typed", {"running", 5000, U::TypedKey}, KEY_ENTER, 0, 5000 * MS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        std::unique_ptr<GameState> g = makeDrawingGameState(32, true, &fake);
        const std::uint64_t opened = fake.now;
        if (c.key)
            fake.tap(c.key, opened + 300 * MS);
        if (c.typed)
            fake.type(c.typed, opened + 200 * MS);
        BITMAP* const& during = fake.snapshotAt(opened + 100 * MS);
        BandTimes times;
        runScreen(*g, std::make_unique<UnderScreen>(*g, c.band, times));

        EXPECT_EQ(times.held, opened);
        EXPECT_EQ(times.resumed - times.held, c.held);
        ASSERT_NE(during, nullptr);
        // During the hold: the band over the screen's own colour.
        BITMAP* drawn = g->canvas().bitmap();
        BITMAP* expected = create_bitmap_ex(32, 800, 600);
        g->canvas().attach(expected);
        clear_to_color(expected, makecol(10, 90, 200));
        g->canvas().messageBand(c.band.text);
        EXPECT_EQ(differences(during, expected), 0);
        // Afterwards: the screen alone.
        clear_to_color(expected, makecol(10, 90, 200));
        EXPECT_EQ(differences(fake.shown, expected), 0);
        g->canvas().attach(drawn);
        destroy_bitmap(expected);
        releaseDrawingGameState(*g);
    }
}

// The recording the game made (tests/golden/game.fvr) watched at each of the
// five speeds to its end: it plays as recorded, ends after as many ticks of
// its logic rate as its speed asks, stops its frames there and says so.
TEST_F(ScreensOnPlatform, AReplayPlaysAtEachSpeedToItsEnd) {
    Replay replay;
    ASSERT_TRUE(
        readReplayFile(std::string(FERROVOX_SOURCE_DIR) + "/tests/golden/game.fvr", replay).ok);
    ASSERT_EQ(replay.updates, 302);
    ASSERT_EQ(replay.constants.logicUpdatesPerSecond, 30);
    struct Case {
        const char* speed;
        int key; // pressed twice (0: none), before the first tick
        int presses;
        std::int64_t ticks; // of the logic rate to the end: 302 updates at the speed
    };
    const Case cases[] = {
        {"1/4x", KEY_LEFT, 2, 1208}, {"1/2x", KEY_LEFT, 1, 604}, {"1x", 0, 0, 302},
        {"2x", KEY_RIGHT, 1, 151},   {"4x", KEY_RIGHT, 2, 76},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        FakePlatform fake;
        std::unique_ptr<GameState> watcher = makeDrawingGameState(32, true, &fake);
        watcher->buildArenaList();
        const std::uint64_t opened = fake.now;
        // Passes come every 10 ms until the first tick (33.3 ms): each press
        // is seen before it.
        for (int i = 0; i < c.presses; ++i) {
            fake.down(c.key, opened + (5 + 20 * i) * MS);
            fake.up(c.key, opened + (15 + 20 * i) * MS);
        }
        fake.tap(KEY_ESC, opened + 60000 * MS);
        runScreen(*watcher, replayScreen(*watcher, replay));

        // Left with ESC, seen within 10 ms; no message to hold.
        EXPECT_GE(fake.now, opened + 60050 * MS);
        EXPECT_LE(fake.now, opened + 60060 * MS);
        ASSERT_FALSE(fake.presentTimes.empty());
        EXPECT_EQ(fake.presentTimes.back() - opened, (c.ticks * 1000000ull + 29) / 30);
        const std::string log = fileText(GameState::LOG_FILE_NAME);
        EXPECT_EQ(log.find("does not play as it was recorded"), std::string::npos);
        // The status line says the end.
        BITMAP* expected = create_bitmap_ex(32, 800, 600);
        blit(fake.shown, expected, 0, 0, 0, 0, 800, 600);
        BITMAP* drawn = watcher->canvas().bitmap();
        watcher->canvas().attach(expected);
        watcher->canvas().write(ReplaysLayout::STATUS, "END OF REPLAY (enter: results, esc: back)",
                                watcher->palette().yellow, watcher->palette().black);
        watcher->canvas().attach(drawn);
        EXPECT_EQ(differences(fake.shown, expected), 0);
        destroy_bitmap(expected);
        releaseDrawingGameState(*watcher);
    }
}

} // namespace
