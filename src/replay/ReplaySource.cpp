/*
 * Plays a recorded match back and tests that it runs the same way again. The starting state goes
 * in first and the generator's state last; controls are then looked up by update number, and each
 * update's state can be checked after it. Source and checker hold the replay by reference and move
 * an index forward through it, so it must outlive them unchanged.
 */
#include "replay/ReplaySource.h"

#include "core/Random.h"
#include "match/StateHash.h"

TankControls ReplaySource::nextControls(const MatchWorld&, int tank, std::int64_t update) {
    if (update < runStart_) { // asked out of order: start over
        run_ = 0;
        runStart_ = 0;
    }
    // With runs of 10 and 5 updates, update 12 passes the first and leaves runStart_ at 10. Both
    // tanks share this position, so asking for the second tank moves nothing.
    while (run_ < replay_.runs.size() && update >= runStart_ + replay_.runs[run_].count) {
        runStart_ += replay_.runs[run_].count;
        ++run_;
    }
    if (run_ >= replay_.runs.size() || update < 0)
        return TankControls();
    const std::uint16_t packed = replay_.runs[run_].controls;
    return TankControls::fromBits(static_cast<std::uint8_t>(tank == 0 ? packed : packed >> 6));
}

void applyReplayStart(const Replay& replay, Constants& constants, Arena& arena, MatchWorld& world) {
    constants = replay.constants;
    arena = replay.arena;
    world.screenWidth = replay.screenWidth;
    world.screenHeight = replay.screenHeight;
}

void startReplayRandom(const Replay& replay) {
    setGameRandomState(replay.randomState);
}

bool ReplayChecker::check(std::int64_t update, const MatchWorld& world, const MatchRun& run) {
    while (next_ < replay_.hashes.size() && replay_.hashes[next_].update < update)
        ++next_;
    if (next_ >= replay_.hashes.size() || replay_.hashes[next_].update != update)
        return true;
    const std::uint64_t now = matchStateHash(world, run);
    const std::uint64_t recorded = replay_.hashes[next_].hash;
    ++next_;
    if (now == recorded)
        return true;
    mismatchUpdate = update;
    expected = recorded;
    actual = now;
    return false;
}

bool endedAsRecorded(const Replay& replay, std::int64_t updates, const MatchResult& result) {
    const ReplayResult& want = replay.result;
    return updates == replay.updates && want.over == result.over && want.timeUp == result.timeUp &&
           (!want.over || want.winner == result.winner) && want.flawless == result.flawless;
}
