// Loading and releasing the images and samples, and making the colours.
#include "shell/Resources.h"

#include "core/ColourSafeImages.h"
#include "core/Files.h"

#include <allegro.h>

// Fills the image and sample slots from the data folder, one file per id, and makes the colours
// that go with them. The loaders put a new item in its slot only after it has loaded, so a failure
// leaves that slot as it was. The colours depend on the colour depth, the palette in force and
// colourSafe_, so both image loaders set colourSafe_ before they make them.
void Resources::makePalette() {
    palette_.none = -1;
    palette_.white = makecol(255, 255, 255);
    palette_.lightGrey = makecol(192, 192, 192);
    palette_.grey = makecol(128, 128, 128);
    palette_.darkGrey = makecol(64, 64, 64);
    palette_.black = makecol(0, 0, 0);
    palette_.peach = makecol(255, 162, 128);
    palette_.red = makecol(192, 64, 64);
    palette_.lightRed = makecol(255, 112, 112);
    palette_.lilac = makecol(204, 153, 255);
    palette_.lightGreen = makecol(128, 255, 148);
    palette_.green = makecol(32, 192, 32);
    palette_.teal = makecol(29, 115, 115);
    palette_.yellow = makecol(255, 255, 0);
    // With 8-bit colour this is palette entry 0 itself, not the entry nearest to the brown.
    palette_.background = get_color_depth() == 8 ? 0 : makecol(162, 81, 24);
    // Only the two tank colours follow colourSafe_; the plain green and red stay the same for
    // everything else.
    palette_.greenTank = colourSafe_ ? makecol(110, 175, 108) : palette_.green;
    palette_.redTank = colourSafe_ ? makecol(78, 18, 13) : palette_.red;
}

// Takes over the image and destroys the one it replaces, so pointers kept to the old one are dead
// afterwards. Setting the same image again is harmless, and null empties the slot. An id out of
// range is ignored, and the image then stays the caller's.
void Resources::setImage(int id, BITMAP* image) {
    if (id < 0 || id >= GFX_COUNT)
        return;
    if (images_[id] && images_[id] != image)
        destroy_bitmap(images_[id]);
    images_[id] = image;
}

namespace {

// One image from dataFolder/gfx (the colour-safe file in place of the
// standard one when asked and there is one), logged; null when it cannot be
// loaded. palette: the image's palette.
BITMAP* loadImage(const std::string& dataFolder, int id, bool colourSafe, PALETTE palette,
                  Logger* log) {
    const char* safe = colourSafe ? colourSafeFileName(static_cast<GraphicId>(id)) : nullptr;
    const std::string path = dataFolder + "/gfx/" + (safe ? safe : graphicFileNames[id]);
    logTo(log, LOG_BEGIN, "loading bitmap resource: " + path);
    // The loader would wait for ever on a named pipe: only a regular file is
    // handed to it.
    std::string reason;
    BITMAP* image = isReadableRegularFile(path.c_str(), DATA_FILE_MAX_BYTES, &reason)
                        ? load_pcx(path.c_str(), palette)
                        : nullptr;
    if (!image) {
        // A file that is merely missing gets no line of its own, as the failure line below already
        // names the path.
        if (!reason.empty() && !isMissingReason(reason))
            logTo(log, LOG_MSG, "\"" + path + "\": " + reason);
        logTo(log, LOG_FAILED, "failed to load a needed bitmap resource: " + path);
        return nullptr;
    }
    logTo(log, LOG_OK, "bitmap resource loaded: " + path);
    return image;
}

} // namespace

// Returns GFX_COUNT when every image loaded, otherwise the id of the first that failed: a failure
// at id 3 returns 3, with 0 to 2 already replaced and the rest untouched.
int Resources::loadImages(const std::string& dataFolder, bool colourSafe, Logger* log) {
    // Must come before the loading: Allegro converts 256-colour files to the screen's depth as it
    // reads them, and keeps their transparent pixels transparent.
    set_color_conversion(COLORCONV_EXPAND_256 | COLORCONV_KEEP_TRANS);
    colourSafe_ = colourSafe;
    for (int id = 0; id < GFX_COUNT; ++id) {
        PALETTE palette;
        BITMAP* image = loadImage(dataFolder, id, colourSafe, palette, log);
        if (!image)
            return id;
        // This image's palette becomes the screen's. The colours are made after it because
        // makecol, in an 8-bit mode, searches the current palette for the nearest entry.
        if (id == GFX_ARMORBAR) {
            set_palette(palette);
            makePalette();
        }
        setImage(id, image);
    }
    return GFX_COUNT;
}

// Reloads only the images that have a colour-safe file, from either set, so it switches both ways.
// A failed image keeps its old picture and the others are still tried; the result is then false,
// though the colours change all the same.
bool Resources::loadTankImages(const std::string& dataFolder, bool colourSafe, Logger* log) {
    set_color_conversion(COLORCONV_EXPAND_256 | COLORCONV_KEEP_TRANS);
    bool all = true;
    for (int id = 0; id < GFX_COUNT; ++id) {
        if (!colourSafeFileName(static_cast<GraphicId>(id)))
            continue;
        PALETTE palette;
        if (BITMAP* image = loadImage(dataFolder, id, colourSafe, palette, log))
            setImage(id, image);
        else
            all = false;
    }
    colourSafe_ = colourSafe;
    makePalette();
    return all;
}

// Returns SFX_COUNT, or the id of the first sample that failed, with the earlier ones already
// replaced.
int Resources::loadSamples(const std::string& dataFolder, Logger* log) {
    for (int id = 0; id < SFX_COUNT; ++id) {
        if (id == SFX_TRACKBASE_P2)
            logTo(log, LOG_MSG, "loading individual copies of track sounds for second player");
        const std::string path = dataFolder + "/sfx/" + sampleFileNames[id];
        logTo(log, LOG_BEGIN, "loading sample resource: " + path);
        std::string reason;
        SAMPLE* sample = isReadableRegularFile(path.c_str(), DATA_FILE_MAX_BYTES, &reason)
                             ? load_wav(path.c_str())
                             : nullptr;
        if (!sample) {
            if (!reason.empty() && !isMissingReason(reason))
                logTo(log, LOG_MSG, "\"" + path + "\": " + reason);
            logTo(log, LOG_FAILED, "failed to load a needed sample resource: " + path);
            return id;
        }
        logTo(log, LOG_OK, "sample resource loaded: " + path);
        if (samples_[id])
            destroy_sample(samples_[id]);
        samples_[id] = sample;
    }
    return SFX_COUNT;
}

void Resources::release(Logger* log, bool withSamples) {
    logTo(log, LOG_BEGIN, "releasing all graphic resources...");
    for (BITMAP*& image : images_) {
        if (image)
            destroy_bitmap(image);
        // The emptied slot keeps a second release, or a later load, from destroying the same
        // bitmap again.
        image = nullptr;
    }
    logTo(log, LOG_OK, "all graphic resources released.");
    if (withSamples)
        logTo(log, LOG_BEGIN, "releasing all sample resources...");
    for (SAMPLE*& sample : samples_) {
        if (sample)
            destroy_sample(sample);
        sample = nullptr;
    }
    if (withSamples)
        logTo(log, LOG_OK, "all sample resources released.");
}
