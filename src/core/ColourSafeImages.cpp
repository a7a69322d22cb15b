/*
 * Picks the replacement file by image id; null means that the image has no replacement.
 */
#include "core/ColourSafeImages.h"

const char* colourSafeFileName(GraphicId id) {
    switch (id) {
    case GFX_GTANKB:
        return "GSAFEB.PCX";
    case GFX_GTANKG:
        return "GSAFEG.PCX";
    case GFX_RTANKB:
        return "RSAFEB.PCX";
    case GFX_RTANKG:
        return "RSAFEG.PCX";
    default:
        return nullptr;
    }
}
