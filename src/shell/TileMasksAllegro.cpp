/*
 * Turns the rock images into 32 by 32 grids of solid and empty cells. The loader takes the image
 * table in order, so a table position is also the mask's index, and frees each picture once its
 * mask is built. The first failure ends the load, with the masks built before it left filled.
 */
#include "shell/TileMasksAllegro.h"

#include "core/Files.h"
#include "core/ResourceIds.h"

#include <allegro.h>

const int tileMaskGraphics[MASK_COUNT] = {
    GFX_ROCK0, GFX_ROCK1, GFX_ROCK2, GFX_ROCK3, GFX_ROCK4, GFX_ROCK5, GFX_ROCKSOLID,
};

void buildTileMask(BITMAP* image, TileMasks& masks, int index) {
    if (index < 0 || index >= MASK_COUNT)
        return;
    const int transparent = image ? bitmap_mask_color(image) : 0;
    for (int v = 0; v < 32; ++v) {
        for (int u = 0; u < 32; ++u) {
            // Bounds come first: getpixel gives -1 outside the bitmap, which would count as solid.
            bool solid =
                image && u < image->w && v < image->h && getpixel(image, u, v) != transparent;
            masks.solid[index][v][u] = solid ? 1 : 0;
        }
    }
}

bool loadTileMasks(const std::string& dir, TileMasks& masks, std::string* failedFile,
                   std::string* reason) {
    const int conversion = get_color_conversion();
    // This setting is global to Allegro; a conversion could turn palette index 0 into an ordinary
    // colour, making transparent pixels solid.
    set_color_conversion(COLORCONV_NONE);
    bool ok = true;
    for (int i = 0; i < MASK_COUNT && ok; ++i) {
        std::string path = dir + graphicFileNames[tileMaskGraphics[i]];
        PALETTE palette;
        std::string why;
        BITMAP* image = isReadableRegularFile(path.c_str(), DATA_FILE_MAX_BYTES, &why)
                            ? load_pcx(path.c_str(), palette)
                            : nullptr;
        if (!image) {
            if (failedFile)
                *failedFile = path;
            if (reason)
                *reason = why;
            ok = false;
            // A break, not a return, so the caller's conversion mode is still restored.
            break;
        }
        buildTileMask(image, masks, i);
        destroy_bitmap(image);
    }
    set_color_conversion(conversion);
    return ok;
}
