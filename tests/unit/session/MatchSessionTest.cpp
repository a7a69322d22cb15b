#include "session/MatchSession.h"

#include "ai/ComputerDriver.h"
#include "core/Random.h"
#include "players/Scoreboard.h"
#include "replay/ReplaySource.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The world as a program keeps it between matches: its own tuning, arena
// and rock masks.
struct Program {
    Constants own;
    Arena ownArena;
    TileMasks masks;
    MatchWorld world;
    Program() {
        std::memset(masks.solid, 1, sizeof masks.solid);
        world.constants = &own;
        world.arena = &ownArena;
        world.masks = &masks;
        world.screenWidth = 640;
        world.screenHeight = 480;
    }
};

MatchPlan shortMatch() {
    MatchPlan plan;
    plan.tuning.logicFramesPerMatch = 1800; // a minute
    plan.tuning.reverseStereo = true;
    plan.arena.setTile(9, 3, TILE_GREEN_START_MARKER);
    plan.arena.setTile(9, 21, TILE_RED_START_MARKER);
    plan.arena.setTile(9, 12, TILE_SOLID_ROCK);
    plan.arenaName = "duel.txt";
    plan.sides[0].name = "Ann";
    plan.sides[1].name = "CPU Ace";
    plan.sides[1].driver = computerDriverRecord(AiLevel::Ace, 7, 1);
    plan.date = "2026-12-14 16:00:00";
    return plan;
}

} // namespace

// The match plays the plan's tuning and arena; however the session ends
// (here: early, with the match not over), the world has its own back and the
// stores are gone.
TEST(MatchSession, TheWorldGetsItsOwnBackHoweverTheMatchEnds) {
    Program p;
    {
        MatchSession session(p.world, shortMatch());
        ASSERT_TRUE(session.start().ready());
        EXPECT_EQ(p.world.constants->logicFramesPerMatch, 1800);
        EXPECT_EQ(p.world.arena->tileAt(9, 12), TILE_SOLID_ROCK);
        EXPECT_EQ(p.world.screenWidth, 800);
        EXPECT_NE(p.world.shots, nullptr);
        EXPECT_EQ(p.world.ticksLeft, 1800);
        IdleControlSource idle;
        for (int i = 0; i < 10; ++i)
            session.update(idle, idle);
        EXPECT_EQ(session.run().updates, 10);
    }
    EXPECT_EQ(p.world.constants, &p.own);
    EXPECT_EQ(p.world.arena, &p.ownArena);
    EXPECT_EQ(p.world.screenWidth, 640);
    EXPECT_EQ(p.world.screenHeight, 480);
    EXPECT_EQ(p.world.shots, nullptr);
    EXPECT_EQ(p.own.logicFramesPerMatch, Constants().logicFramesPerMatch);
}

// The recording's header is the plan's, its start the state before the first
// update, and it plays back to the same states.
TEST(MatchSession, RecordsAMatchThatPlaysBack) {
    Program p;
    setGameRandomState(1234);
    Replay recorded;
    {
        MatchSession session(p.world, shortMatch());
        ASSERT_TRUE(session.start().ready());
        ComputerDriver green(AiLevel::Veteran, computerDriverSeed(7, 0));
        ComputerDriver red(AiLevel::Ace, computerDriverSeed(7, 1));
        for (int i = 0; i < 400 && !session.run().finished(); ++i)
            session.update(green, red);
        session.end(false);
        ASSERT_NE(session.recording(), nullptr);
        recorded = *session.recording();
    }
    EXPECT_EQ(recorded.arenaName, "duel.txt");
    EXPECT_EQ(recorded.date, "2026-12-14 16:00:00");
    EXPECT_EQ(recorded.players[0].name, "Ann");
    EXPECT_EQ(recorded.players[0].driver.kind, DRIVER_PERSON);
    EXPECT_EQ(recorded.players[1].driver.kind, DRIVER_COMPUTER);
    EXPECT_EQ(recorded.players[1].driver.seed, computerDriverSeed(7, 1));
    EXPECT_EQ(recorded.randomState, 1234u);
    EXPECT_EQ(recorded.updates, 400);
    EXPECT_EQ(recorded.result.ending, ENDING_STOPPED);
    EXPECT_TRUE(recorded.constants.reverseStereo);

    // Played back through the plan a recording makes: not recorded again,
    // not counted, the names as recorded.
    const MatchPlan again = replayMatchPlan(recorded);
    EXPECT_FALSE(again.record);
    EXPECT_FALSE(again.counted);
    EXPECT_EQ(again.sides[0].name, "Ann");
    setGameRandomState(99); // whatever the generator did since
    MatchSession playback(p.world, again);
    ASSERT_TRUE(playback.start().ready());
    ReplaySource green(recorded);
    ReplaySource red(recorded);
    ReplayChecker checker(recorded);
    for (std::int64_t u = 0; u < recorded.updates; ++u) {
        playback.update(green, red);
        ASSERT_TRUE(checker.check(u, playback.world(), playback.run())) << "update " << u;
    }
    playback.end(false);
    EXPECT_EQ(playback.recording(), nullptr);
}

// A decided match is counted once for both players, a computer's record
// made with its first result; a match that was not played out counts nothing.
TEST(MatchSession, CountsTheResultThatStands) {
    Program p;
    Scoreboard board;
    board.addPlayer("Ann");
    MatchPlan plan = shortMatch();
    plan.record = false;
    {
        MatchSession session(p.world, plan);
        ASSERT_TRUE(session.start().ready());
        session.world().redTank.armor = 0; // red is beaten
        IdleControlSource idle;
        while (!session.run().finished())
            session.update(idle, idle);
        const MatchResult r = session.end(false);
        EXPECT_TRUE(r.over);
        EXPECT_EQ(r.winner, 0);
        EXPECT_TRUE(session.countResult(board));
    }
    EXPECT_EQ(board.findPlayer("Ann")->gamesWon, 1u);
    ASSERT_NE(board.findPlayer("CPU Ace"), nullptr);
    EXPECT_EQ(board.findPlayer("CPU Ace")->gamesPlayed, 1u);
    {
        MatchSession session(p.world, plan);
        ASSERT_TRUE(session.start().ready());
        session.world().redTank.armor = 0;
        IdleControlSource idle;
        while (!session.run().finished())
            session.update(idle, idle);
        EXPECT_FALSE(session.end(false, false).over); // stopped on a fault
        EXPECT_FALSE(session.countResult(board));
    }
    EXPECT_EQ(board.findPlayer("Ann")->gamesPlayed, 1u);
}

// Without start cells a match does not start and nothing is recorded, yet
// the stores were made and go with the session like any other.
TEST(MatchSession, AnArenaWithoutStartCellsIsNotPlayed) {
    Program p;
    MatchPlan plan = shortMatch();
    plan.arena.clearArena();
    MatchSession session(p.world, plan);
    const MatchStartCheck check = session.start();
    EXPECT_FALSE(check.startCells);
    EXPECT_FALSE(check.ready());
    EXPECT_TRUE(check.shots);
    session.end(false);
    EXPECT_EQ(session.recording(), nullptr);
}
