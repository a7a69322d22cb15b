#pragma once
// How a match ended, as the players' records count it and the end-of-match
// box and the runner show it.
#include "match/MatchWorld.h"

#include <cstdint>

class MatchRun;

struct MatchResult {
    bool over = false;        // decided by armour or time: it counts for both players
    bool timeUp = false;      // decided by the clock
    std::int32_t winner = -1; // -1 draw, 0 green, 1 red
    bool flawless = false;    // the winner ended with full armour
};

// A win is flawless when the winning tank (0 green, 1 red) has its full
// armour; a draw never is. Asked again each frame: a hit in the run-out can
// still take it away.
bool flawlessWin(const MatchWorld& world, std::int32_t winner);

// The result of a run as it stands now.
MatchResult matchResult(const MatchRun& run, const MatchWorld& world);
