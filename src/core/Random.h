#pragma once
// The game's one random source: the classic linear congruential generator
// with values 0..32767. It is never seeded, so every run draws the same
// sequence on every platform (arena mirror flags, particle effects).

#include <cstdint>

constexpr int GAME_RAND_MAX = 32767;

// Next value, 0..32767.
int gameRandom();
// Back to the first state (for tools and tests that need a fresh sequence).
void resetGameRandom();
// The generator's whole state, to record it and to go back to it (a replay
// or a network match starts both games from the same state).
std::uint32_t gameRandomState();
void setGameRandomState(std::uint32_t state);
