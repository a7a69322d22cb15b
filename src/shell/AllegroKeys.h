#pragma once
// Sampling Allegro's key state array for the screens.
#include "control/KeyNames.h"
#include "core/ScrollKeys.h"

// Polls the keyboard when the driver needs it.
void pollKeyboardIfNeeded();
// ESC, UP, DOWN, PGUP, PGDN, HOME and END as they are now.
ScrollKeys sampleScrollKeys();
// Every key as it is now (polls first when the driver needs it).
void sampleKeyState(KeyState& keys);
