#pragma once
// Sampling Allegro's key state array: the one place the game reads the keyboard.
#include "control/KeyNames.h"
#include "core/FieldEdit.h"
#include "core/KeyEdges.h"

// Polls the keyboard when the driver needs it.
void pollKeyboardIfNeeded();
// Every key of the menu screens as it is now.
ScreenKeys sampleScreenKeys();
// Every key as it is now, by scan code (the match samples them all: the
// players choose their keys in controls.cfg).
void sampleKeyState(KeyState& keys);
// The library's typed-key buffer (readkey), for text fields and for "any key".
KeyBuffer& typedKeys();
