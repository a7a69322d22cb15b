#pragma once
// Gamepads through Allegro's joystick interface: found once at start, read
// into plain snapshots once per match update.
#include "control/Pad.h"

#include <string>
#include <vector>

// Installs the joystick driver. Returns the number of pads found (0: none, the
// driver is removed again) and one log line per pad, or one saying there is none.
int installPads(std::vector<std::string>& logLines);

// Polls the pads and copies pads 1 and 2 (of `padCount`) into pads[0] and
// pads[1]; a pad that is not there (never was, or its device went away) is
// a snapshot with present = false.
void samplePads(PadSnapshot pads[2], int padCount);
