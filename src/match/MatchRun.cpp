/*
 * Runs a match update by update, from start() until finished() is true. Each update moves the
 * world first, then judges clock and armour, and last counts down the clock and, once decided, the
 * run-out.
 */
#include "match/MatchRun.h"

#include "match/MatchSound.h"

namespace {

// Red wins when green has more armour left, and so on; equal armour is a draw.
std::int32_t decide(const MatchWorld& world) {
    if (world.redTank.armor < world.greenTank.armor)
        return 0;
    if (world.redTank.armor == world.greenTank.armor)
        return -1;
    return 1;
}

} // namespace

std::int64_t longestMatchUpdates(const Constants& constants) {
    const std::int64_t length =
        constants.logicFramesPerMatch > 0 ? constants.logicFramesPerMatch : 0;
    return length + 1 + cappedProduct(10, constants.logicUpdatesPerSecond);
}

void MatchRun::start(MatchWorld& world) {
    stopRequested = false;
    matchOver = false;
    timeUp = false;
    winner = -1;
    const std::int32_t rate = world.constants ? world.constants->logicUpdatesPerSecond : 0;
    // Without constants the run-out is 0, so finished() holds at once.
    runOut = cappedProduct(10, rate);
    updates = 0;
    heldFire[0] = heldFire[1] = false;
    world.latches[0] = world.latches[1] = TurnLatches();
    world.ticksLeft = world.constants ? world.constants->logicFramesPerMatch : 0;
    if (world.sound)
        world.sound->matchStarted();
}

void MatchRun::update(MatchWorld& world, const TankControls& green, const TankControls& red) {
    if (!matchOver) {
        // Stored before the world moves, because this update may turn out to be the deciding one.
        heldFire[0] = green.fire;
        heldFire[1] = red.fire;
        world.logicUpdate(green, red);
    } else {
        TankControls frozen[2];
        frozen[0].fire = heldFire[0];
        frozen[1].fire = heldFire[1];
        world.logicUpdate(frozen[0], frozen[1]);
    }
    ++updates;

    // Tested before the count-down, so a match of 1 tick is decided in its second update.
    if (world.ticksLeft == 0) {
        matchOver = true;
        timeUp = true;
        winner = decide(world);
    }
    if (world.greenTank.armor <= 0.0f || world.redTank.armor <= 0.0f) {
        matchOver = true;
        // A time decision stands, but one by armour is taken again on each run-out update, so a
        // late hit can change the winner.
        if (!timeUp)
            winner = decide(world);
    }

    // The clock runs on below zero during the run-out; the guard prevents overflow.
    if (world.ticksLeft > INT32_MIN)
        world.ticksLeft = world.ticksLeft - 1;
    if (matchOver)
        runOut = runOut - 1;
}
