#pragma once
// Sampling Allegro's key state array for the screens.
#include "core/ScrollKeys.h"

// Polls the keyboard when the driver needs it.
void pollKeyboardIfNeeded();
// ESC, UP, DOWN, PGUP, PGDN, HOME and END as they are now.
ScrollKeys sampleScrollKeys();
