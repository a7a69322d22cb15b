/*
 * Works out one tank's controls by comparing the keys down now with those down one update earlier,
 * through each action's key list.
 */
#include "control/BoundKeyboard.h"

TankControls boundKeyControls(const ControlBindings& b, int tank, const KeyState& now,
                              const KeyState& before) {
    bool pressed[ACTION_COUNT] = {};
    bool held[ACTION_COUNT] = {};
    for (int a = 0; a < ACTION_COUNT; ++a) {
        const KeyList& l = b.keys[tank][a];
        for (int i = 0; i < l.count; ++i) {
            const int code = l.code[i];
            held[a] = held[a] || now.down[code];
            // Judged key by key: with U held, keypad 7 going down is a new press of the same
            // action.
            pressed[a] = pressed[a] || (now.down[code] && !before.down[code]);
        }
    }
    TankControls c;
    c.gunLeft = pressed[ACTION_GUN_LEFT];
    c.gunRight = pressed[ACTION_GUN_RIGHT];
    c.bodyLeft = pressed[ACTION_BODY_LEFT];
    c.bodyRight = pressed[ACTION_BODY_RIGHT];
    c.lever = pressed[ACTION_LEVER];
    c.fire = held[ACTION_FIRE];
    return c;
}
