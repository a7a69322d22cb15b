// Loading and releasing the images and samples, and making the colours.
#include "config/UserSettings.h"
#include "core/ColourSafeImages.h"
#include "core/Files.h"
#include "shell/GameState.h"
#include "shell/TileMasksAllegro.h"

#include <allegro.h>

#include <string>

void GameState::makeColors() {
    colorNone = -1;
    colorWhite = makecol(255, 255, 255);
    colorLightGrey = makecol(192, 192, 192);
    colorGrey = makecol(128, 128, 128);
    colorDarkGrey = makecol(64, 64, 64);
    colorBlack = makecol(0, 0, 0);
    colorPeach = makecol(255, 162, 128);
    colorRed = makecol(192, 64, 64);
    colorPurple = makecol(115, 29, 115);
    colorLightGreen = makecol(128, 255, 148);
    colorGreen = makecol(32, 192, 32);
    colorTeal = makecol(29, 115, 115);
    colorYellow = makecol(255, 255, 0);
    colorBackground = get_color_depth() == 8 ? 0 : makecol(162, 81, 24);
}

void GameState::buildTileMasks() {
    for (int m = 0; m < MASK_COUNT; ++m)
        buildTileMask(bitmaps[tileMaskGraphics[m]], tileMasks, m);
}

int GameState::loadGraphics() {
    set_color_conversion(COLORCONV_EXPAND_256 | COLORCONV_KEEP_TRANS);
    // The player's choice of tank colours (settings.cfg in the user's folder,
    // the working folder): the colour-safe tanks load in place of the others.
    UserSettings settings;
    readSettingsFile(settingsFileIn(""), settings, nullptr);
    const bool colourSafe = settings.tankColours == TankColours::ColourSafe;
    for (int id = 0; id < GFX_COUNT; ++id) {
        const char* safe = colourSafe ? colourSafeFileName(static_cast<GraphicId>(id)) : nullptr;
        const std::string path = dataPath("gfx/") + (safe ? safe : graphicFileNames[id]);
        log(LOG_BEGIN, "loading bitmap resource: " + path);
        PALETTE palette;
        // The loader would wait for ever on a named pipe: only a regular
        // file is handed to it.
        std::string reason;
        BITMAP* image = isReadableRegularFile(path.c_str(), &reason)
                            ? load_pcx(path.c_str(), palette)
                            : nullptr;
        if (!image) {
            if (!reason.empty() && !isMissingReason(reason))
                log(LOG_MSG, "\"" + path + "\": " + reason);
            log(LOG_FAILED, "failed to load a needed bitmap resource: " + path);
            return id;
        }
        if (id == GFX_ARMORBAR) {
            set_palette(palette);
            makeColors();
        }
        log(LOG_OK, "bitmap resource loaded: " + path);
        bitmaps[id] = image;
    }
    buildTileMasks();
    return GFX_COUNT;
}

int GameState::loadSamples() {
    for (int id = 0; id < SFX_COUNT; ++id) {
        if (id == SFX_TRACKBASE_P2)
            log(LOG_MSG, "loading individual copies of track sounds for second player");
        const std::string path = dataPath("sfx/") + sampleFileNames[id];
        log(LOG_BEGIN, "loading sample resource: " + path);
        std::string reason;
        SAMPLE* sample =
            isReadableRegularFile(path.c_str(), &reason) ? load_wav(path.c_str()) : nullptr;
        if (!sample) {
            if (!reason.empty() && !isMissingReason(reason))
                log(LOG_MSG, "\"" + path + "\": " + reason);
            log(LOG_FAILED, "failed to load a needed sample resource: " + path);
            return id;
        }
        log(LOG_OK, "sample resource loaded: " + path);
        samples[id] = sample;
    }
    return SFX_COUNT;
}

int GameState::loadResources() {
    log(LOG_BEGIN, "loading graphic resources...");
    if (loadGraphics() < GFX_COUNT) {
        log(LOG_FAILED, "failed to load graphic resources.");
        return -1;
    }
    log(LOG_OK, "graphic resources successfully loaded.");
    if (!soundEnabled())
        return 0;
    log(LOG_BEGIN, "loading sample resources...");
    if (loadSamples() == SFX_COUNT)
        log(LOG_OK, "sample resources successfully loaded.");
    else
        log(LOG_FAILED, "failed to load sample resources.");
    return 0;
}

void GameState::releaseResources() {
    log(LOG_BEGIN, "releasing all graphic resources...");
    for (BITMAP* image : bitmaps) {
        if (image)
            destroy_bitmap(image);
    }
    log(LOG_OK, "all graphic resources released.");
    if (soundEnabled()) {
        log(LOG_BEGIN, "releasing all sample resources...");
        for (SAMPLE* sample : samples) {
            if (sample)
                destroy_sample(sample);
        }
        log(LOG_OK, "all sample resources released.");
    }
}
