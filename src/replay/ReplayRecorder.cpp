/*
 * Builds a Replay in memory in three stages: begin copies the starting state, record is called
 * once per update, and finish closes it with the result. Outside begin and finish the other two
 * calls do nothing. Controls are stored as runs of equal values, and hashes are tied to update
 * numbers counted from 0.
 */
#include "replay/ReplayRecorder.h"

#include "core/Random.h"
#include "match/MatchResult.h"
#include "match/StateHash.h"

#include <algorithm>

// Widened to 64 bits before adding, so a huge clock setting cannot overflow. At 60 updates a
// second and 18000 frames: 18000 + 1 + 600 = 18601.
std::int64_t longestMatch(const Constants& constants) {
    return static_cast<std::int64_t>(constants.logicFramesPerMatch) + 1 +
           cappedProduct(10, constants.logicUpdatesPerSecond);
}

void ReplayRecorder::begin(const MatchWorld& world) {
    replay_.updates = 0;
    replay_.runs.clear();
    replay_.hashes.clear();
    replay_.result = ReplayResult();
    if (world.constants)
        replay_.constants = *world.constants;
    if (world.arena)
        replay_.arena = *world.arena;
    replay_.screenWidth = world.screenWidth;
    replay_.screenHeight = world.screenHeight;
    replay_.randomState = gameRandomState();
    replay_.masksFingerprint =
        world.masks ? fingerprintBytes(world.masks->solid, sizeof world.masks->solid) : 0;
    // A run per update at worst; far fewer in practice. Capped so an absurd
    // tuning cannot reserve gigabytes: past the cap the store grows as needed.
    const std::int64_t most = std::min<std::int64_t>(longestMatch(replay_.constants), 1 << 20);
    replay_.runs.reserve(static_cast<std::size_t>(most));
    replay_.hashes.reserve(static_cast<std::size_t>(most / REPLAY_HASH_INTERVAL + 2));
    recording_ = true;
    lastHashed_ = false;
}

void ReplayRecorder::record(const UpdateControls& used, const MatchWorld& world,
                            const MatchRun& run) {
    if (!recording_)
        return;
    const std::uint16_t controls = packControls(used.tank[0].toBits(), used.tank[1].toBits());
    // An unchanged control value only lengthens the last run; a full counter starts a new run with
    // the same controls instead of wrapping to 0.
    if (!replay_.runs.empty() && replay_.runs.back().controls == controls &&
        replay_.runs.back().count < UINT32_MAX)
        ++replay_.runs.back().count;
    else
        replay_.runs.push_back(ReplayRun{controls, 1});
    // The old value is this update's number, so the first update is 0 and is always hashed.
    const std::int64_t update = replay_.updates++;
    lastHashed_ = update % REPLAY_HASH_INTERVAL == 0;
    if (lastHashed_)
        replay_.hashes.push_back(ReplayHash{update, matchStateHash(world, run)});
}

void ReplayRecorder::finish(const MatchWorld& world, const MatchRun& run, std::uint8_t ending) {
    if (!recording_)
        return;
    // The final state gets a hash unless the last record call just stored one, which avoids two
    // entries for the same update. A match without updates gets none.
    if (replay_.updates > 0 && !lastHashed_)
        replay_.hashes.push_back(ReplayHash{replay_.updates - 1, matchStateHash(world, run)});
    const MatchResult result = matchResult(run, world);
    replay_.result.over = result.over;
    replay_.result.timeUp = result.timeUp;
    replay_.result.winner = result.over ? result.winner : -1;
    replay_.result.flawless = result.flawless;
    replay_.result.ending = ending;
    recording_ = false;
}
