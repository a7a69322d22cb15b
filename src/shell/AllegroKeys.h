#pragma once
// Sampling Allegro's key state array: the one place the game reads the keyboard.
#include "control/MatchKeys.h"
#include "core/KeyEdges.h"

// Polls the keyboard when the driver needs it.
void pollKeyboardIfNeeded();
// Every key of the menu screens as it is now.
ScreenKeys sampleScreenKeys();
// Every match key as it is now.
void sampleMatchKeys(MatchKeys& keys);
