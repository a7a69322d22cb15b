#pragma once
// The tanks' images in the colour-safe colours: loaded in place of the
// standard ones (same image ids) when the player chose those colours.
#include "core/ResourceIds.h"

// The colour-safe file for a tank's image (the hulls and guns), or null for
// every other image.
const char* colourSafeFileName(GraphicId id);
