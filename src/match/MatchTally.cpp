#include "match/MatchTally.h"

#include "match/Shot.h"

#include <algorithm>
#include <cmath>

TallyMark tallyMark(const MatchWorld& world, const MatchRun& run) {
    TallyMark mark;
    mark.nextShot = world.nextShot;
    mark.armour[0] = world.greenTank.armor;
    mark.armour[1] = world.redTank.armor;
    mark.matchOver = run.matchOver;
    mark.timeUp = run.timeUp;
    return mark;
}

void addTally(MatchTally& tally, const MatchTally& more) {
    for (int t = 0; t < 2; ++t) {
        tally.tanks[t].shots += more.tanks[t].shots;
        tally.tanks[t].hits += more.tanks[t].hits;
    }
    if (tally.decidedAfter < 0)
        tally.decidedAfter = more.decidedAfter;
}

void tallyUpdate(MatchTally& tally, const TallyMark& before, const MatchWorld& world,
                 const MatchRun& run) {
    // Shots: the store is a ring written in order (at least 50 slots, at most
    // two shots an update), so the slots from the mark's next one to the
    // world's are this update's shots, still at their muzzles with their owners.
    if (!before.matchOver && world.shots && world.shotCount > 0) {
        const std::int32_t count = world.shotCount;
        const std::int32_t fired = ((world.nextShot - before.nextShot) % count + count) % count;
        for (std::int32_t k = 0; k < fired; ++k) {
            const std::int32_t owner = world.shots[(before.nextShot + k) % count].owner;
            if (owner == 0 || owner == 1)
                ++tally.tanks[owner].shots;
        }
    }
    // Hits: armour is lost only to the other tank's shots, damagePerHit a
    // shot (the last one may take less: armour stops at 0).
    if (!before.timeUp) {
        const float perHit = world.constants ? world.constants->damagePerHit : 0.0f;
        const float after[2] = {world.greenTank.armor, world.redTank.armor};
        for (int t = 0; t < 2; ++t) {
            const float lost = before.armour[t] - after[t];
            if (!(lost > 0.0f))
                continue;
            const int hits = perHit > 0.0f ? static_cast<int>(std::lround(lost / perHit)) : 1;
            tally.tanks[1 - t].hits += std::max(1, hits);
        }
    }
    if (run.matchOver && tally.decidedAfter < 0)
        tally.decidedAfter = run.updates;
}
