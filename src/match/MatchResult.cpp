/*
 * Sums up a run for display, reading the decision from the run and the armour from the world.
 */
#include "match/MatchResult.h"

#include "match/MatchRun.h"

bool flawlessWin(const MatchWorld& world, std::int32_t winner) {
    if (!world.constants || (winner != 0 && winner != 1))
        return false;
    const Tank& tank = winner == 0 ? world.greenTank : world.redTank;
    return tank.armor == world.constants->maxArmor;
}

MatchResult matchResult(const MatchRun& run, const MatchWorld& world) {
    MatchResult result;
    result.over = run.matchOver;
    result.timeUp = run.timeUp;
    result.winner = run.winner;
    // An undecided run is never flawless, even while a tank still has full armour.
    result.flawless = run.matchOver && flawlessWin(world, run.winner);
    return result;
}
