#pragma once
// Sampling Allegro's key state array for the screens.
#include "core/KeyEdges.h"

// Polls the keyboard when the driver needs it.
void pollKeyboardIfNeeded();
// Every key of the menu screens as it is now.
ScreenKeys sampleScreenKeys();
