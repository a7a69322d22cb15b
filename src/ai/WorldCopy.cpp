/*
 * Fills a private match world from another one, plain or reflected left to right. copyFrom takes
 * the scalar state first, then arena, tanks and latches, and last packs the live shots into the
 * store the constructor reserved. Presses chosen in a reflected world go through mirroredControls
 * to suit the real one.
 */
#include "ai/WorldCopy.h"

#include "match/Vec2.h"

#include <new>

namespace {

constexpr float ARENA_WIDTH = static_cast<float>(ARENA_COLUMNS * CELL_SIZE);

// Reflection reverses only the horizontal part of a heading: 30 becomes 150, while 90 stays 90.
float mirroredAngle(float a) {
    return wrapAngle(180.0f - a);
}

// The arena is 25 * 32 = 800 pixels wide, so x = 100 becomes 700.
Vec2 mirroredPoint(Vec2 p) {
    return {ARENA_WIDTH - p.x, p.y};
}

Vec2 mirroredVector(Vec2 v) {
    return {-v.x, v.y};
}

Tank mirroredTank(const Tank& t) {
    Tank m = t;
    m.bodyAngle = mirroredAngle(t.bodyAngle);
    m.gunAngle = mirroredAngle(t.gunAngle);
    m.position = mirroredPoint(t.position);
    m.velocity = mirroredVector(t.velocity);
    return m;
}

} // namespace

// If the allocation fails, the store counts zero slots and copyFrom takes no shots.
WorldCopy::WorldCopy(int slots) : slots_(slots) {
    shots.reset(new (std::nothrow) Shot[slots]);
    shotCount = shots ? slots : 0;
    particlesEnabled = false;
}

void WorldCopy::copyFrom(const MatchWorld& world, bool mirrored) {
    constants = world.constants;
    masks = world.masks;
    sound = nullptr;
    screenWidth = world.screenWidth;
    screenHeight = world.screenHeight;
    ticksLeft = world.ticksLeft;
    // Pointing at its own arena keeps rock worn down here out of the source match.
    arena = &own_;
    if (!mirrored) {
        own_ = *world.arena;
        greenTank = world.greenTank;
        redTank = world.redTank;
        latches[0] = world.latches[0];
        latches[1] = world.latches[1];
    } else {
        const Arena& from = *world.arena;
        for (int r = 0; r < ARENA_ROWS; ++r)
            for (int c = 0; c < ARENA_COLUMNS; ++c) {
                own_.tiles[r][c] = from.tiles[r][ARENA_COLUMNS - 1 - c];
                own_.mirrored[r][c] = from.mirrored[r][ARENA_COLUMNS - 1 - c] ? 0 : 1;
            }
        own_.greenStart = {from.greenStart.row, ARENA_COLUMNS - 1 - from.greenStart.column};
        own_.redStart = {from.redStart.row, ARENA_COLUMNS - 1 - from.redStart.column};
        greenTank = mirroredTank(world.greenTank);
        redTank = mirroredTank(world.redTank);
        for (int t = 0; t < 2; ++t) {
            // Subtracting from zero keeps a resting latch at +0, where plain negation would give
            // -0.
            latches[t].body = 0.0f - world.latches[t].body;
            latches[t].gun = 0.0f - world.latches[t].gun;
        }
    }
    int n = 0;
    for (std::int32_t i = 0; i < world.shotCount && n < shotCount; ++i) {
        const Shot& s = world.shots[i];
        if (s.owner == -1)
            continue;
        Shot& to = shots[n++];
        to = s;
        if (mirrored) {
            to.position = mirroredPoint(s.position);
            to.velocity = mirroredVector(s.velocity);
            to.angle = mirroredAngle(s.angle);
        }
    }
    // Slots past the copied shots may still hold those of an earlier copy, so they are marked
    // free.
    for (int i = n; i < shotCount; ++i)
        shots[i].owner = -1;
    // A full store wraps to slot 0; the divisor 1 avoids dividing by zero without a store.
    nextShot = n % (shotCount > 0 ? shotCount : 1);
}

TankControls mirroredControls(const TankControls& c) {
    TankControls m = c;
    m.bodyLeft = c.bodyRight;
    m.bodyRight = c.bodyLeft;
    m.gunLeft = c.gunRight;
    m.gunRight = c.gunLeft;
    return m;
}
