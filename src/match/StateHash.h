#pragma once
// A 64-bit fingerprint of everything a match's future depends on: both tanks
// and their turn latches, every live shot and particle with its slot, the
// stores' next slots, the arena's cells and start cells, the match clock and
// run state, and the game's random generator. Two runs with the same hash at
// an update go on alike; a replay or a network peer compares them to prove it
// plays the same match. Floats are hashed by their bits.
#include "match/MatchRun.h"
#include "match/MatchWorld.h"

#include <cstdint>

std::uint64_t matchStateHash(const MatchWorld& world, const MatchRun& run);
