/*
 * Builds a network match's plan from the link's agreement and carries its updates into the
 * session. Each simulated update leaves a hash, tally and mark in a ring of ROLLBACK_WINDOW slots,
 * and finalizing reads them back.
 */
#include "session/NetworkMatch.h"

#include "match/StateHash.h"

MatchPlan networkMatchPlan(const NetLink& link, const Constants& own, const MatchSide& local,
                           const std::string& arenaName) {
    const StartMessage& agreed = link.match();
    MatchPlan plan;
    plan.tuning = withOwnSettings(agreed.constants, own);
    plan.arena = agreed.arena;
    plan.arenaName = arenaName;
    plan.setRandom = true;
    plan.random = agreed.random;
    plan.sides[link.localTank()] = local;
    MatchSide& other = plan.sides[1 - link.localTank()];
    other.name = link.partnerName();
    other.driver = remoteDriverRecord();
    plan.recordsFinalUpdates = true;
    return plan;
}

int networkInputDelay(int roundTripMs, bool computer) {
    // A round trip of exactly 60 ms still gives 0; 61 gives 1.
    return !computer && roundTripMs > 60 ? 1 : 0;
}

void FinalUpdateRecorder::simulated(std::int64_t update, const MatchWorld& world,
                                    const MatchRun& run) {
    const std::int64_t slot = update % ROLLBACK_WINDOW;
    hashes_[slot] = matchStateHash(world, run);
    // The mark comes from the update before, so updates must be simulated in order. After a
    // rollback the slot is overwritten and its tally starts afresh, so nothing counts twice.
    const TallyMark& before = update == 0 ? startMark_ : marks_[(update - 1) % ROLLBACK_WINDOW];
    tallies_[slot] = MatchTally();
    tallyUpdate(tallies_[slot], before, world, run);
    marks_[slot] = tallyMark(world, run);
}

// Must come before a newer update reuses the slot.
void FinalUpdateRecorder::finalized(std::int64_t update) {
    UpdateControls used;
    used.tank[0] = rollback_.usedControls(update, 0);
    used.tank[1] = rollback_.usedControls(update, 1);
    session_.recordFinal(used, hashes_[update % ROLLBACK_WINDOW]);
    session_.tallyFinal(tallies_[update % ROLLBACK_WINDOW]);
    if (hooks_)
        hooks_->finalUpdate(update, packControls(used.tank[0].toBits(), used.tank[1].toBits()));
}
