#pragma once
// The keys of a match, as sampled once per logic update.
#include "control/KeyNames.h"
#include "match/TankControls.h"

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

// The scan code of every match key, by MatchKey.
extern const int matchKeyCodes[MATCH_KEY_COUNT];
// The same keys by scan code.
KeyState keyStateOf(const MatchKeys& keys);

// The match keys of one update and of the one before: presses and releases.
class MatchKeyboard {
  public:
    // Forgets every key (all up), as at the start of a match.
    void reset() { now_ = previous_ = MatchKeys(); }
    // The keys down for the next update.
    void sample(const MatchKeys& now) {
        previous_ = now_;
        now_ = now;
    }
    bool pressed(MatchKey k) const { return now_.down[k] && !previous_.down[k]; }
    bool released(MatchKey k) const { return !now_.down[k] && previous_.down[k]; }
    bool held(MatchKey k) const { return now_.down[k]; }

    // A tank's controls from its keys with the default bindings: green Q W A
    // S E D; red the keypad's 7 8 4 5 9 6 or U I J K O L, the two keys of one
    // action acting as one (both pressed in one update are one press).
    TankControls controls(int tank) const;

  private:
    MatchKeys now_;
    MatchKeys previous_;
};
