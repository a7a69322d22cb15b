#include "session/MatchSession.h"
#include "session/MatchSources.h"
#include "session/ReplayPlayback.h"

#include "ai/ComputerDriver.h"
#include "core/Random.h"
#include "players/Scoreboard.h"
#include "replay/ReplaySource.h"

#include <cstring>
#include <gtest/gtest.h>

#include <set>
#include <vector>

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

namespace {

// A match of two computers, recorded: its plan records both drivers.
Replay recordedComputerMatch(Program& p, int updates) {
    MatchPlan plan = shortMatch();
    plan.sides[0].driver = computerDriverRecord(AiLevel::Veteran, 7, 0);
    MatchSession session(p.world, plan);
    EXPECT_TRUE(session.start().ready());
    MatchSources sources = makeSources(session.plan());
    EXPECT_NE(sources.computer(0), nullptr);
    EXPECT_NE(sources.computer(1), nullptr);
    for (int i = 0; i < updates && !session.run().finished(); ++i)
        session.update(sources[0], sources[1]);
    session.end(false);
    return *session.recording();
}

} // namespace

// A person's tank (and the other computer's) is driven by the source handed
// in; a computer's by the driver its plan records; a recording played again
// by the recording.
// A local match's computers play a new game every match: matches started in
// the same microsecond differ by their number, a match a moment later by its
// moment, and the recorded seeds of two plans differ with them.
TEST(MatchSession, EachLocalMatchGetsItsOwnComputerSeed) {
    std::set<std::uint32_t> seeds;
    for (const std::uint64_t startUs : {0ull, 1ull, 1000000ull, 86400000000ull})
        for (std::uint32_t match = 1; match <= 20; ++match)
            seeds.insert(localMatchSeed(startUs, match));
    EXPECT_EQ(seeds.size(), 4u * 20u);
    EXPECT_NE(computerDriverRecord(AiLevel::Ace, localMatchSeed(5, 1), 1).seed,
              computerDriverRecord(AiLevel::Ace, localMatchSeed(5, 2), 1).seed);
}

TEST(MatchSources, EachTankDrivenAsItsPlanSays) {
    Program p;
    IdleControlSource person;
    MatchPlan plan = shortMatch();
    plan.sides[1].driver = remoteDriverRecord();
    MatchSources handed = makeSources(plan, &person, nullptr);
    EXPECT_EQ(&handed[0], &person);
    EXPECT_EQ(handed.computer(0), nullptr);
    EXPECT_NE(&handed[1], &person); // none handed in: idle
    EXPECT_EQ(handed.computer(1), nullptr);

    MatchSources computer = makeSources(shortMatch(), &person, &person);
    EXPECT_EQ(&computer[0], &person);
    ASSERT_NE(computer.computer(1), nullptr);
    EXPECT_EQ(&computer[1], computer.computer(1));
    EXPECT_EQ(computer.computer(1)->level(), AiLevel::Ace);

    const Replay recorded = recordedComputerMatch(p, 30);
    MatchSources played = makeSources(replayMatchPlan(recorded), &person, &person);
    EXPECT_NE(&played[0], &person);
    EXPECT_EQ(played.computer(0), nullptr);
    EXPECT_EQ(played.computer(1), nullptr);
}

// The computers are made from what the recording keeps of them: its header
// alone, without the recorded controls, plays the same match again.
TEST(MatchSources, ARecordedComputerIsTheLiveOne) {
    Program p;
    setGameRandomState(1234);
    const Replay recorded = recordedComputerMatch(p, 600);
    ASSERT_EQ(recorded.updates, 600);
    MatchPlan header = replayMatchPlan(recorded);
    header.playback = nullptr; // the drivers as recorded drive
    MatchSession again(p.world, header);
    ASSERT_TRUE(again.start().ready());
    MatchSources sources = makeSources(again.plan());
    ASSERT_NE(sources.computer(0), nullptr);
    ReplayChecker checker(recorded);
    for (std::int64_t u = 0; u < recorded.updates; ++u) {
        again.update(sources[0], sources[1]);
        ASSERT_TRUE(checker.check(u, again.world(), again.run())) << "update " << u;
    }
    EXPECT_GT(checker.compared(), 0u);
}

// What the playback's keys do: speeds one step at a time within 1/4x and 4x,
// SPACE pausing and going on (not at the end), ESC leaving when released.
TEST(ReplayPlayback, KeysStepTheSpeedPauseAndLeave) {
    Program p;
    const Replay recorded = recordedComputerMatch(p, 40);
    struct Case {
        const char* what;
        std::vector<bool ScreenKeys::*> taps;
        const char* status;
        bool running;
    };
    const Case cases[] = {
        {"as it opens", {}, "REPLAY 1x", true},
        {"faster", {&ScreenKeys::right}, "REPLAY 2x", true},
        {"never beyond 4x",
         {&ScreenKeys::right, &ScreenKeys::right, &ScreenKeys::right},
         "REPLAY 4x",
         true},
        {"never below 1/4x",
         {&ScreenKeys::left, &ScreenKeys::left, &ScreenKeys::left},
         "REPLAY 1/4x",
         true},
        {"paused", {&ScreenKeys::space}, "REPLAY 1x  PAUSED", false},
        {"paused and slower",
         {&ScreenKeys::space, &ScreenKeys::left},
         "REPLAY 1/2x  PAUSED",
         false},
        {"on again", {&ScreenKeys::space, &ScreenKeys::space}, "REPLAY 1x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MatchSession session(p.world, replayMatchPlan(recorded));
        ASSERT_TRUE(session.start().ready());
        ReplayPlayback playback(recorded, session);
        playback.open(ScreenKeys{});
        for (std::size_t i = 0; i < c.taps.size(); ++i) {
            ScreenKeys down;
            down.*c.taps[i] = true;
            const bool drew = playback.pass(down).draw;
            if (i == 0) {
                EXPECT_TRUE(drew); // the line changed
            }
            EXPECT_FALSE(playback.pass(ScreenKeys{}).leave);
        }
        EXPECT_EQ(playback.statusLine(), c.status);
        EXPECT_EQ(playback.running(), c.running);
        ScreenKeys esc;
        esc.esc = true;
        EXPECT_FALSE(playback.pass(esc).leave); // pressed
        EXPECT_TRUE(playback.pass(ScreenKeys{}).leave);
    }
}

// The playback ends with the recording (or the match before it), says so,
// and there checks that it ended as recorded; a recorded state it does not
// reach stops it at once. SPACE does nothing at the end.
TEST(ReplayPlayback, EndsWithTheRecordingAndChecksHowItEnded) {
    Program p;
    const Replay recorded = recordedComputerMatch(p, 400);
    ASSERT_FALSE(recorded.hashes.empty());
    struct Case {
        const char* what;
        void (*alter)(Replay&);
        bool asRecorded;
        std::int64_t updates; // run when it stops
        const char* message;
    };
    const Case cases[] = {
        {"as recorded", [](Replay&) {}, true, 400, nullptr},
        {"another winner recorded",
         [](Replay& r) {
             r.result.over = true;
             r.result.winner = 1;
         },
         false, 400, "This replay does not play as it was recorded (after update 399)."},
        {"a state that differs", [](Replay& r) { r.hashes[0].hash ^= 1; }, false,
         recorded.hashes[0].update + 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Replay replay = recorded;
        c.alter(replay);
        MatchSession session(p.world, replayMatchPlan(replay));
        ASSERT_TRUE(session.start().ready());
        ReplayPlayback playback(replay, session);
        playback.open(ScreenKeys{});
        int ends = 0;
        for (int tick = 0; tick < 1000 && !playback.ended(); ++tick)
            ends += playback.tick();
        EXPECT_EQ(ends, 1);
        EXPECT_TRUE(playback.ended());
        EXPECT_FALSE(playback.running());
        EXPECT_EQ(playback.updates(), c.updates);
        EXPECT_EQ(playback.playsAsRecorded(), c.asRecorded);
        if (c.message) {
            EXPECT_EQ(playback.mismatchMessage(), c.message);
        }
        EXPECT_EQ(playback.statusLine(), "END OF REPLAY (enter: results, esc: back)");
        EXPECT_FALSE(playback.tick()); // nothing more runs
        EXPECT_EQ(playback.updates(), c.updates);
        ScreenKeys space;
        space.space = true;
        EXPECT_FALSE(playback.pass(space).draw);
        EXPECT_FALSE(playback.running());
    }
}
