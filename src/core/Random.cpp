/*
 * Draws numbers from one state that all callers share.
 */
#include "core/Random.h"

#include <cstdint>

namespace {
std::uint32_t state = 1;
}

int gameRandom() {
    // State 1 becomes 2745024, whose upper bits give 41.
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFFu);
}

void resetGameRandom() {
    state = 1;
}

std::uint32_t gameRandomState() {
    return state;
}

void setGameRandomState(std::uint32_t s) {
    state = s;
}
