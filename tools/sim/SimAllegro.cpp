/*
 * Starts Allegro without a display and then reads the rock images into the caller's masks, turning
 * a failure of either step into a readable reason.
 */
#include "SimAllegro.h"

#include "shell/TileMasksAllegro.h"

#include <allegro.h>
#include <cerrno>
#include <cstdlib>

// `reason` is written only on failure, and without a null check.
bool loadMasksHeadless(const std::string& dir, TileMasks& masks, std::string* reason) {
    // SYSTEM_NONE needs no display, keyboard or timer, and still loads images.
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        *reason = "cannot start the Allegro library";
        return false;
    }
    std::string failed, why;
    if (!loadTileMasks(dir, masks, &failed, &why)) {
        *reason = "cannot load the rock image " + failed + (why.empty() ? "" : ": " + why);
        return false;
    }
    return true;
}
