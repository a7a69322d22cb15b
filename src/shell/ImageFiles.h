#pragma once
// The game's images, loaded from its gfx/ folder.
#include "core/ResourceIds.h"

#include <string>

struct BITMAP;
class Logger;

// Loads every image from gfxFolder (ending in '/') into images, logging each
// step to logger (may be null); returns how many were loaded before the
// first that could not be (GFX_COUNT: all). The palette is set from the
// armour bar's image.
int loadImageFiles(const std::string& gfxFolder, BITMAP* images[GFX_COUNT], Logger* logger);
