#pragma once
// What the runner's local and network matches share.
#include "arena/Arena.h"
#include "config/Constants.h"
#include "match/Tank.h"

// The tuning file as the game reads it (opened the safe way, at most
// SETTINGS_FILE_MAX_BYTES), but never written: a missing file means the
// defaults, as in the game. False, with a message naming the file, when it is
// there but cannot be read (a pipe, a device, a folder, a file too large).
bool readTuning(const char* file, Constants& c);
// Loads the arena with the random generator started afresh; false (and a
// message) when it cannot be loaded.
bool loadArena(const char* file, Arena& arena);
// " NAME X Y BODY GUN SPEED LEVER HEAT ARMOR RELOAD" of a tick line.
void printTank(const char* name, const Tank& t);
