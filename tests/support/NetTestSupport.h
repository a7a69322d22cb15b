#pragma once
// A small match for the network tests: an arena with rocks between the
// tanks (so shots change cells), solid rock masks, a sound recorder, and a
// deterministic stream of controls for each tank that presses, switches the
// lever and fires often.
#include "MatchTestSupport.h"

#include "match/StateHash.h"

#include <cstdint>

// Controls of tank `tank` in update `update` for a given seed: a pure
// function, so two games (or a game and its reference run) agree on them.
inline TankControls scriptedControls(std::uint32_t seed, int tank, std::int64_t update) {
    std::uint32_t x = seed * 2654435761u ^ static_cast<std::uint32_t>(tank) * 40503u ^
                      static_cast<std::uint32_t>(update) * 2246822519u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    TankControls c;
    const int roll = static_cast<int>(x % 100);
    c.gunLeft = roll < 4;
    c.gunRight = roll >= 4 && roll < 8;
    c.bodyLeft = roll >= 8 && roll < 11;
    c.bodyRight = roll >= 11 && roll < 14;
    c.lever = roll >= 14 && roll < 17;
    // Fire comes in bursts of about a second.
    c.fire =
        ((static_cast<std::uint32_t>(update) / 30u + static_cast<std::uint32_t>(tank)) % 2u) == 0;
    return c;
}

// One game's match: its own world, arena, sound and random generator state.
// Two games in one process share the generator, so each keeps its own state
// and swaps it in around everything it runs (`enter`/`leave`).
struct NetGame : MatchFixture {
    std::uint32_t random = 1;

    // matchFrames: the match clock at the start (0: the default constants).
    explicit NetGame(std::int32_t matchFrames = 0) {
        if (matchFrames > 0)
            constants.logicFramesPerMatch = matchFrames;
        arena.setTile(9, 3, TILE_GREEN_START_MARKER);
        arena.setTile(9, 21, TILE_RED_START_MARKER);
        for (int r = 5; r <= 13; ++r)
            arena.setTile(r, 12, TILE_ROCK1 + (r % 3));
        random = 1;
        enter();
        startMatch();
        leave();
    }
    void enter() { setGameRandomState(random); }
    void leave() { random = gameRandomState(); }
    std::uint64_t hash() {
        enter();
        std::uint64_t h = matchStateHash(world, run);
        leave();
        return h;
    }
};
