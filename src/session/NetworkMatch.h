#pragma once
// The parts of a network match that the game and the runner share: the
// match's plan from what the link agreed, the input delay, and the recording
// of each update once it is final.
#include "net/NetLink.h"
#include "session/MatchSession.h"

// The plan of the match the link agreed (in Ready): the host's arena, tuning
// (with this computer's own screen and speaker settings) and generator; this
// computer's player at its tank, the other computer's at the other.
MatchPlan networkMatchPlan(const NetLink& link, const Constants& own, const MatchSide& local,
                           const std::string& arenaName);

// Updates between a control given here and the update it drives: one above a
// 60 ms round trip for a person; none for a computer driver, which decides
// each update on the world just before it.
int networkInputDelay(int roundTripMs, bool computer);

// What the caller of a network match hears of it as it goes (the ladder's
// reporter streams this side's final updates and feeds spectators from
// here). Every call comes from the match's own pass and must not wait.
class NetMatchHooks {
  public:
    virtual ~NetMatchHooks() = default;
    // The host's room exists (through a meeting service).
    virtual void roomOpened(const std::string& /*code*/) {}
    // The match begins: its recording holds the starting state so far.
    virtual void begun(const MatchSession& /*session*/, std::int64_t /*updateLimit*/) {}
    // An update became final with these controls (packControls).
    virtual void finalUpdate(std::int64_t /*update*/, std::uint16_t /*controls*/) {}
    // Every pass of the match and of the waits around it.
    virtual void pump() {}
    // The match is over and closed: its recording (null when none was made).
    virtual void ended(const Replay* /*recording*/) {}
    // A rated match (its results screen leads back to the Online screen).
    virtual bool rated() const { return false; }
    // A line for the results screen (the rating change once known), or "".
    virtual std::string resultsNote() const { return std::string(); }
};

// Records a network match's updates into the session once they are final:
// with the controls the rollback session last simulated them with (the agreed
// ones) and the state hashed when that simulation ran.
class FinalUpdateRecorder : public SessionObserver {
  public:
    FinalUpdateRecorder(MatchSession& session, const RollbackSession& rollback)
        : session_(session), rollback_(rollback),
          startMark_(tallyMark(session.world(), session.run())) {}
    void simulated(std::int64_t update, const MatchWorld& world, const MatchRun& run) override;
    void finalized(std::int64_t update) override;
    // Tells the hooks of every final update too.
    void tell(NetMatchHooks* hooks) { hooks_ = hooks; }
    // The state hash after an update simulated within the window.
    std::uint64_t hashAfter(std::int64_t update) const { return hashes_[update % ROLLBACK_WINDOW]; }

  private:
    MatchSession& session_;
    const RollbackSession& rollback_;
    std::uint64_t hashes_[ROLLBACK_WINDOW] = {};
    // The tally of each update simulated within the window, against the state
    // the update before it left (the start's for the first).
    TallyMark startMark_;
    TallyMark marks_[ROLLBACK_WINDOW];
    MatchTally tallies_[ROLLBACK_WINDOW];
    NetMatchHooks* hooks_ = nullptr;
};
