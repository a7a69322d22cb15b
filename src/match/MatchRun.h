#pragma once
// One match as the loop sees it, apart from the timer and the drawing: the
// players' keys turned into latched inputs, one logic update per call, the
// decision by armour, the match clock and the ten-second run-out.
#include "match/MatchWorld.h"

#include <cstdint>

enum MatchKey {
    MK_Q = 0,
    MK_W,
    MK_A,
    MK_S,
    MK_E,
    MK_D,
    MK_U,
    MK_I,
    MK_J,
    MK_K,
    MK_O,
    MK_L,
    MK_7_PAD,
    MK_8_PAD,
    MK_4_PAD,
    MK_5_PAD,
    MK_9_PAD,
    MK_6_PAD,
    MK_ESC,
    MATCH_KEY_COUNT
};

// The names used by key scripts ("Q", "7_PAD", "ESC"), by MatchKey.
extern const char* const matchKeyNames[MATCH_KEY_COUNT];

struct MatchKeys {
    bool down[MATCH_KEY_COUNT] = {};
};

class MatchRun {
  public:
    bool stopRequested = false;
    bool matchOver = false;
    bool timeUp = false;
    std::int32_t winner = -1; // -1 draw, 0 green, 1 red
    std::int32_t runOut = 0;
    float greenGunTurn = 0.0f, greenBodyTurn = 0.0f;
    float redGunTurn = 0.0f, redBodyTurn = 0.0f;
    bool greenFire = false, greenLeverSwitch = false;
    bool redFire = false, redLeverSwitch = false;
    MatchKeys previous;

    // Resets the run state and sets the world's clock to logicFramesPerMatch.
    void start(MatchWorld& world);
    // One logic update with the keys sampled now: controls, logicUpdate, the
    // decision, the clock and the run-out count.
    void update(MatchWorld& world, const MatchKeys& keys);
    // The loop ends once the run-out is over (or a stop was requested).
    bool finished() const { return runOut <= 0 || stopRequested; }
};
