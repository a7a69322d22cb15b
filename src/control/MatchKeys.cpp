#include "control/MatchKeys.h"

const char* const matchKeyNames[MATCH_KEY_COUNT] = {
    "Q", "W", "A",     "S",     "E",     "D",     "U",     "I",     "J",   "K",
    "O", "L", "7_PAD", "8_PAD", "4_PAD", "5_PAD", "9_PAD", "6_PAD", "ESC",
};

TankControls MatchKeyboard::controls(int tank) const {
    TankControls c;
    if (tank == 0) {
        c.gunLeft = pressed(MK_Q);
        c.gunRight = pressed(MK_W);
        c.bodyLeft = pressed(MK_A);
        c.bodyRight = pressed(MK_S);
        c.lever = pressed(MK_D);
        c.fire = held(MK_E);
    } else {
        c.gunLeft = pressed(MK_7_PAD) || pressed(MK_U);
        c.gunRight = pressed(MK_8_PAD) || pressed(MK_I);
        c.bodyLeft = pressed(MK_4_PAD) || pressed(MK_J);
        c.bodyRight = pressed(MK_5_PAD) || pressed(MK_K);
        c.lever = pressed(MK_6_PAD) || pressed(MK_L);
        c.fire = held(MK_9_PAD) || held(MK_O);
    }
    return c;
}
