#pragma once
// The runner's only contact with Allegro: starting it without a display and
// reading the rock images into collision masks.
#include "match/TileMasks.h"

#include <string>

// False with a reason when Allegro cannot start or an image cannot be read.
bool loadMasksHeadless(const std::string& dir, TileMasks& masks, std::string* reason);
