#include "match/MatchRun.h"

const char* const matchKeyNames[MATCH_KEY_COUNT] = {
    "Q", "W", "A",     "S",     "E",     "D",     "U",     "I",     "J",   "K",
    "O", "L", "7_PAD", "8_PAD", "4_PAD", "5_PAD", "9_PAD", "6_PAD", "ESC",
};

void MatchRun::start(MatchWorld&) {}
void MatchRun::update(MatchWorld&, const MatchKeys&) {}
