#pragma once
// One network match as each of the two games runs it: its own player's
// controls are used at once, the other player's are predicted until they
// arrive, and when an arrival differs from the prediction the match goes back
// to the start of that update and is simulated forward again.
//
// A snapshot is kept of the state at the start of every update of the last
// ROLLBACK_WINDOW, so going back is one restore and a few updates. An update
// is final once both players' controls for it and for every update before it
// are known and it has been simulated with them; the observer hears of every
// simulation of an update and, in order, of each update that became final.
// Every simulation steps the match through driveUpdate with the two
// players' sources (net/RemotePlayerSource.h), green's asked first.
// Updates simulated again are silent: the world's sound is detached while
// they run, so a sound is heard once, when its update is first simulated.
#include "match/MatchRun.h"
#include "match/MatchWorld.h"
#include "match/TankControls.h"
#include "net/MatchSnapshot.h"
#include "net/RemotePlayerSource.h"

#include <cstdint>
// How far the simulation may run ahead of the other player's last known
// controls (in updates) before it waits for them.
constexpr int MAX_PREDICTION = 10;

class SessionObserver {
  public:
    virtual ~SessionObserver() = default;
    // Update `update` was just simulated (first time or again); world and run
    // are the state after it.
    virtual void simulated(std::int64_t update, const MatchWorld& world, const MatchRun& run) = 0;
    // Update `update` is final: its last simulation stands. Called in order.
    virtual void finalized(std::int64_t update) = 0;
};

class RollbackSession {
  public:
    // Starts the session on a started match (run.start already called).
    // localTank: 0 green (the host), 1 red (the guest). inputDelay: updates
    // between a local control being given and the update it drives (0..4).
    // updateLimit: the match ends after that many updates (<0: no limit).
    // False when the snapshots cannot be reserved.
    bool begin(MatchWorld& world, MatchRun& run, int localTank, int inputDelay,
               std::int64_t updateLimit, SessionObserver* observer);

    // The local player's controls for the next local update (the one
    // inputDelay updates after the current one).
    void addLocalControls(const TankControls& controls);
    // The update the next local controls are for.
    std::int64_t localKnown() const { return localGiven_.known(); }
    // The local controls of an update already given (idle when not given).
    TankControls localControls(std::int64_t update) const;

    enum class Arrival { Added, Duplicate, OutOfWindow };
    // The other player's controls of one update. Updates must arrive without
    // gaps: an update beyond the next unknown one is out of the window (the
    // sender repeats its unacknowledged updates in every packet).
    Arrival addRemoteControls(std::int64_t update, const TankControls& controls);
    // Updates of the other player known without a gap, from 0.
    std::int64_t remoteKnown() const { return remoteArrived_.known(); }

    // Whether the next update may run now: its local controls are given, the
    // prediction is not too deep, and the match (as predicted) goes on.
    bool canAdvance() const;
    // Goes back and simulates again where an arrival contradicted the
    // prediction, then runs the next update. Call only when canAdvance().
    void advance();
    // Only the going back (nothing new runs); makes the final updates known.
    void settle();

    // A tank's controls an update was last simulated with (final once the
    // update is final); the update must lie within the last ROLLBACK_WINDOW.
    TankControls usedControls(std::int64_t update, int tank) const {
        return slot(update).used[tank == 0 ? 0 : 1];
    }

    // Updates simulated so far; the world is the state after them.
    std::int64_t current() const { return current_; }
    // Updates that are final.
    std::int64_t finalUpdates() const { return final_; }
    // The match is over on both games: the final state is finished (run-out
    // over) or reached the update limit, and nothing predicted lies beyond.
    bool over() const;

    // Going back: how many times, the deepest (in updates simulated again).
    std::int64_t rollbacks() const { return rollbacks_; }
    int deepestRollback() const { return deepest_; }
    int lastRollbackDepth() const { return lastDepth_; }

  private:
    struct Slot {
        MatchSnapshot before; // state at the start of the update
        TankControls used[2]; // the controls it was simulated with
        bool finishedAfter = false;
    };
    Slot& slot(std::int64_t update) { return slots_[update % ROLLBACK_WINDOW]; }
    const Slot& slot(std::int64_t update) const { return slots_[update % ROLLBACK_WINDOW]; }
    void simulate(std::int64_t update);
    void updateFinal();

    MatchWorld* world_ = nullptr;
    MatchRun* run_ = nullptr;
    SessionObserver* observer_ = nullptr;
    int local_ = 0;
    std::int64_t limit_ = -1;
    Slot slots_[ROLLBACK_WINDOW];
    ControlsWindow localGiven_;
    ControlsWindow remoteArrived_;
    GivenControlsSource localSource_{localGiven_};
    RemotePlayerSource remoteSource_{remoteArrived_};
    std::int64_t current_ = 0;
    std::int64_t final_ = 0;
    // The earliest update simulated with a prediction that proved wrong, or -1.
    std::int64_t rollbackFrom_ = -1;
    std::int64_t rollbacks_ = 0;
    int deepest_ = 0;
    int lastDepth_ = 0;
};
