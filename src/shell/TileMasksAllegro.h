#pragma once
// Building the collision masks from the rock images. Shared by the game's
// resource loading and the headless match runner, so both collide against
// exactly the same pixels.
#include "match/TileMasks.h"

#include <string>

struct BITMAP;

// The image (GraphicId) each mask is read from.
extern const int tileMaskGraphics[MASK_COUNT];

// Fills mask `index` from the image: a pixel is solid unless it has the
// image's transparent colour (palette index 0 in an 8-bit image, the mask
// colour otherwise). Pixels beyond a smaller image count as transparent.
void buildTileMask(BITMAP* image, TileMasks& masks, int index);

// Loads the seven rock images from folder `dir` (ending in "/") as they are
// stored, without colour conversion, and builds all masks. Allegro must be
// initialised (SYSTEM_NONE is enough). Only regular files of a sensible size
// are handed to the loader (a named pipe would hold it for good). False when
// an image cannot be loaded; `failedFile` then names it and `reason` (when
// given) says why, when that is known.
bool loadTileMasks(const std::string& dir, TileMasks& masks, std::string* failedFile,
                   std::string* reason = nullptr);
