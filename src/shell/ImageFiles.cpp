/*
 * Loads the game's PCX pictures in id order into the caller's array and stops at the first that
 * fails. The result is the number loaded: a failure at id 3 returns 3, with images 0 to 2 filled
 * and left to the caller.
 */
#include "shell/ImageFiles.h"

#include "core/Files.h"
#include "core/Logger.h"

#include <allegro.h>

int loadImageFiles(const std::string& gfxFolder, BITMAP* images[GFX_COUNT], Logger* logger) {
    // Must come before the loads: it makes Allegro expand 256-colour pictures to the current depth
    // while keeping transparent pixels transparent.
    set_color_conversion(COLORCONV_EXPAND_256 | COLORCONV_KEEP_TRANS);
    for (int id = 0; id < GFX_COUNT; ++id) {
        const std::string path = gfxFolder + graphicFileNames[id];
        logTo(logger, LOG_BEGIN, "loading bitmap resource: " + path);
        PALETTE palette;
        // The loader would wait for ever on a named pipe: only a regular
        // file is handed to it.
        std::string reason;
        BITMAP* image = isReadableRegularFile(path.c_str(), &reason)
                            ? load_pcx(path.c_str(), palette)
                            : nullptr;
        if (!image) {
            // A file that is merely missing gets just the failure line below; other reasons are
            // logged first.
            if (!reason.empty() && !isMissingReason(reason))
                logTo(logger, LOG_MSG, "\"" + path + "\": " + reason);
            logTo(logger, LOG_FAILED, "failed to load a needed bitmap resource: " + path);
            return id;
        }
        if (id == GFX_ARMORBAR)
            set_palette(palette);
        logTo(logger, LOG_OK, "bitmap resource loaded: " + path);
        images[id] = image;
    }
    return GFX_COUNT;
}
