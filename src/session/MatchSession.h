#pragma once
// One match from its set-up to its end, the same for every kind of match the
// game and the runner play: two people, a computer, the other computer of a
// network match, a replay being watched. The session holds the match's own
// tuning and arena, points the world at them while it lives and gives the
// world its own back when it ends, however it ends; it makes and frees the
// stores, starts the run (and with it the match sound), records the match
// from the state before its first update with the recording's header built
// here, and gives the result, counted the one way (countMatchResult).
//
// What differs between kinds of match stays outside: who steps the updates
// (update() with two control sources, or a network link's rollback session
// on world() and run(), which hands each final update to recordFinal()), how
// they are paced, and what is drawn.
#include "ai/AiLevel.h"
#include "arena/Arena.h"
#include "config/Constants.h"
#include "control/ControlSource.h"
#include "match/MatchResult.h"
#include "match/MatchRun.h"
#include "match/MatchTally.h"
#include "match/MatchWorld.h"
#include "replay/Replay.h"
#include "replay/ReplayRecorder.h"
#include "session/MatchPicture.h"

#include <cstdint>
#include <string>

class Scoreboard;

// A tank's player: the name shown and counted, and its driver as recorded.
struct MatchSide {
    std::string name;
    ReplayDriver driver; // a person at this computer unless set
};

// The recorded driver of a computer opponent playing tank `tank` with the
// match seed `seed`.
ReplayDriver computerDriverRecord(AiLevel level, std::uint32_t seed, int tank);
// The seed of a local match's computers: a new one every match, from the
// moment it starts (the platform's clock, in microseconds) and its number
// among the matches this game started (two matches in one moment differ).
std::uint32_t localMatchSeed(std::uint64_t startUs, std::uint32_t matchNumber);
// The recorded driver of the other computer's player.
ReplayDriver remoteDriverRecord();

// What a match is played with.
struct MatchPlan {
    Constants tuning;
    Arena arena;
    std::string arenaName; // the arena file's name, for the recording
    MatchSide sides[2];    // green, red
    // The simulation's screen (the graphics mode's, or a replay's).
    std::int32_t screenWidth = 800;
    std::int32_t screenHeight = 600;
    // The game generator's state at the start (a network match's or a
    // replay's); without it the generator goes on as it is.
    bool setRandom = false;
    std::uint32_t random = 0;
    // Whether the match is recorded, and the recording's date.
    bool record = true;
    std::string date;
    // Whether the result is counted in the register (not for a replay watched).
    bool counted = true;
    // A network match records each update once it is final (recordFinal),
    // with the hash its rollback session kept; the others as they run.
    bool recordsFinalUpdates = false;
    // The recording this match plays again (it outlives the match), or null.
    const Replay* playback = nullptr;
};

// The plan that plays a recording again: its tuning, arena, screen,
// generator, names and drivers, and the recording itself to drive both tanks
// (it must outlive the match); not recorded again, and not counted.
MatchPlan replayMatchPlan(const Replay& replay);

// What start() found: a match plays only with start cells and a shot store;
// without particles it plays, without the smoke and sparks.
struct MatchStartCheck {
    bool startCells = true;
    bool shots = true;
    bool particles = true;
    bool ready() const { return startCells && shots; }
};

class MatchSession {
  public:
    MatchSession(MatchWorld& world, const MatchPlan& plan);
    // Frees the stores and gives the world its own tuning, arena and screen back.
    ~MatchSession();
    MatchSession(const MatchSession&) = delete;
    MatchSession& operator=(const MatchSession&) = delete;

    // The generator (when the plan sets it), the tanks on their start cells,
    // the stores, the run, then (when ready and recorded) the recording. The
    // stores are made even when the arena is unusable, so every way out ends
    // the same.
    MatchStartCheck start();

    MatchWorld& world() { return world_; }
    const MatchWorld& world() const { return world_; }
    MatchRun& run() { return run_; }
    const MatchRun& run() const { return run_; }
    const Constants& tuning() const { return plan_.tuning; }
    const MatchPlan& plan() const { return plan_; }
    const std::string& name(int tank) const { return plan_.sides[tank == 0 ? 0 : 1].name; }
    // The match as it stands, with its players' names, for a view to draw.
    MatchPicture picture() const {
        return MatchPicture{world_,         plan_.sides[0].name, plan_.sides[1].name,
                            run_.matchOver, run_.timeUp,         run_.winner};
    }

    // One update driven by two sources (driveUpdate), recorded.
    UpdateControls update(ControlSource& green, ControlSource& red);
    // A network match's update once final, with the hash of the state after it.
    void recordFinal(const UpdateControls& used, std::uint64_t hashAfter);
    // A network match's update once final: what it adds to the tally.
    void tallyFinal(const MatchTally& update) { addTally(tally_, update); }
    // What each tank did so far (shots, hits, when it was decided).
    const MatchTally& tally() const { return tally_; }
    // The result end() settled.
    const MatchResult& result() const { return result_; }

    // Ends the match: the result that stands (none for a match that could not
    // be played out: played false), and the recording closed with how it
    // ended (quit: the game was closed).
    MatchResult end(bool quit, bool played = true);
    // The match never ran (its timer could not start): nothing is recorded.
    void discardRecording() { discarded_ = true; }
    // The recording, once ended; null when nothing was recorded.
    const Replay* recording() const;
    // The recording as far as it goes, while the match runs (its starting
    // state from start() on); null when nothing is recorded.
    const Replay* recordingSoFar() const {
        return recorder_.recording() ? &recorder_.replay() : nullptr;
    }
    // Counts the result that stood for both players; false when nothing counts.
    bool countResult(Scoreboard& board) const;

  private:
    MatchWorld& world_;
    MatchPlan plan_;
    MatchRun run_;
    ReplayRecorder recorder_;
    MatchResult result_;
    MatchTally tally_;
    TallyMark mark_;
    std::uint64_t lastFinalHash_ = 0;
    bool recorded_ = false;
    bool discarded_ = false;
    // The world's own, given back at the end.
    const Constants* ownConstants_;
    Arena* ownArena_;
    std::int32_t ownWidth_;
    std::int32_t ownHeight_;
};
