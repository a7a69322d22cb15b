// The ways a match cannot start: each is reported, nothing is counted, and
// the arena is restored afterwards.
#include "render_kit.h"

#include <fstream>
#include <sstream>

namespace {

// Runs the local match screen on a world where the match cannot begin, then checks the log, the
// message band, the players' records and the arena left behind. SetUp builds a playable arena by
// hand with two registered players, and each test spoils one or more conditions before calling
// runScreen. The order matters: the spoiling must come after SetUp, whose setTile calls prepare
// the start cells, and the log is read once the screen has returned.
class MatchStartTest : public RenderTest {
  protected:
    void SetUp() override {
        RenderTest::SetUp();
        // The flag is not part of the game object, so a value left by one test would reach the
        // next; it is cleared here and again in TearDown.
        quitFlag = false;
        ASSERT_TRUE(game->players().board().addPlayer("Ann"));
        ASSERT_TRUE(game->players().board().addPlayer("Bob"));
        game->players().greenName() = "Ann";
        game->players().redName() = "Bob";
        // An arena name with no file behind it: reloading it falls back to
        // the built-in arena, which has both start cells.
        game->arenas().assign({"lost arena.txt"});
        game->stage().arena().clearArena();
        // This rock is the probe for a reload: the built-in arena has floor at (3, 3), so floor
        // there afterwards means the arena was read again, and rock means it was left alone.
        game->stage().arena().setTile(3, 3, TILE_SOLID_ROCK);
        game->stage().arena().setTile(10, 5, TILE_GREEN_START_MARKER);
        game->stage().arena().setTile(10, 20, TILE_RED_START_MARKER);
        makeMaskedImage(GFX_PATTERN, 2, 2, makecol(255, 255, 255), [](int, int) { return true; });
    }
    void TearDown() override {
        quitFlag = false;
        RenderTest::TearDown();
    }
    std::string logText() {
        std::ifstream in(game->logger()->fileName());
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // The message band as it looks for text.
    void expectBand(const std::string& text) {
        // The expected band is drawn by the same showMessage into the reference bitmap, and the
        // game's own bitmap is attached again before comparing. Only rows 280 to 320 count, so the
        // rest of the picture may differ.
        BITMAP* drawn = game->canvas().bitmap();
        game->canvas().attach(reference);
        game->canvas().showMessage(text);
        game->canvas().attach(drawn);
        EXPECT_EQ(differences(0, 280, 799, 320), 0) << text;
    }
    void expectNothingCounted() {
        for (const char* name : {"Ann", "Bob"}) {
            const PlayerRecord* record = game->players().board().findPlayer(name);
            // The pointer is used just below, so a missing record must end this helper; the
            // calling test still carries on.
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->gamesPlayed, 0u) << name;
            EXPECT_EQ(record->gamesWon, 0u) << name;
        }
    }
};

TEST_F(MatchStartTest, MissingStartCellIsReportedAndTheArenaRestored) {
    // One missing start is enough: green's stays valid, and only the stored cell is spoiled, not
    // the marker tile.
    game->stage().arena().redStart = {-1, -1};
    runScreen(*game, localMatchScreen(*game, game->chosenSides()));
    const std::string log = logText();
    EXPECT_NE(log.find("the map files\"lost arena.txt\" is missing at least one tank start "
                       "position!"),
              std::string::npos)
        << log;
    expectBand("The selected arena is missing start position(s)!");
    expectNothingCounted();
    // The arena was read again (here: the built-in one), the tanks are home
    // and the stores are gone.
    EXPECT_EQ(game->stage().arena().tileAt(3, 3), TILE_FLOOR);
    EXPECT_EQ(game->stage().arena().redStart.row, 10);
    EXPECT_EQ(game->stage().arena().redStart.column, 20);
    EXPECT_EQ(game->stage().world().greenTank.armor, game->stage().tuning().maxArmor);
    EXPECT_FALSE(game->stage().world().shots);
    EXPECT_FALSE(game->stage().world().particles);
    EXPECT_FALSE(game->stage().world().particlesEnabled);
}

TEST_F(MatchStartTest, ClosingTheWindowLeavesTheArenaAsItWas) {
    game->stage().arena().greenStart = {-1, 4};
    // With a start missing as well, the screen has a reason to report and reload; the surviving
    // rock and the row of -1 show that quitting leaves the arena untouched.
    quitFlag = true;
    runScreen(*game, localMatchScreen(*game, game->chosenSides()));
    EXPECT_EQ(game->stage().arena().tileAt(3, 3), TILE_SOLID_ROCK);
    EXPECT_EQ(game->stage().arena().greenStart.row, -1);
    expectNothingCounted();
}

TEST_F(MatchStartTest, ShotStoreThatCannotBeMadeIsReported) {
    // The limit is 16777216 slots, so this asks for 16777217. Both start cells stay valid, leaving
    // the shot store as the cause.
    game->stage().tuning().maxShots = (1 << 24) + 1; // more slots than a store may have
    runScreen(*game, localMatchScreen(*game, game->chosenSides()));
    const std::string log = logText();
    EXPECT_NE(log.find("could not start match, not enough memory for shots."), std::string::npos)
        << log;
    EXPECT_EQ(log.find("is missing at least one tank start position"), std::string::npos);
    expectBand("! - Error allocating memory for shots. Sorry. - !");
    expectNothingCounted();
    EXPECT_FALSE(game->stage().world().shots);
}

TEST_F(MatchStartTest, EveryCheckRunsAndIsLoggedInOrder) {
    game->stage().arena().greenStart = {-1, -1};
    game->stage().tuning().maxShots = (1 << 24) + 1;
    game->stage().tuning().maxParticles = 0;
    runScreen(*game, localMatchScreen(*game, game->chosenSides()));
    const std::string log = logText();
    const size_t start = log.find("is missing at least one tank start position!");
    const size_t shots = log.find("could not start match, not enough memory for shots.");
    const size_t particles =
        log.find("not enough memory for particles, try reducing maxParticles in 'constants.cfg'");
    ASSERT_NE(start, std::string::npos) << log;
    ASSERT_NE(shots, std::string::npos) << log;
    ASSERT_NE(particles, std::string::npos) << log;
    // Offsets in the log text stand for time: a smaller offset was written earlier, giving the
    // order start cells, shots, particles.
    EXPECT_LT(start, shots);
    EXPECT_LT(shots, particles);
    EXPECT_EQ(log.find("interrupt handler"), std::string::npos);
    // The last message shown is the shot store's.
    expectBand("! - Error allocating memory for shots. Sorry. - !");
    expectNothingCounted();
}

} // namespace
