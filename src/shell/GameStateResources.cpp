// Loading and releasing the images and samples, and making the colours.
#include "core/Files.h"
#include "shell/GameState.h"
#include "shell/ImageFiles.h"
#include "shell/TileMasksAllegro.h"

#include <allegro.h>

#include <string>

void GameState::makeColors() {
    // The match picture's colours are the view's; the screens use them too.
    const MatchColours match = makeMatchColours();
    matchView.colours = match;
    colorNone = match.none;
    colorWhite = match.white;
    colorLightGrey = makecol(192, 192, 192);
    colorGrey = match.grey;
    colorDarkGrey = match.darkGrey;
    colorBlack = match.black;
    colorPeach = makecol(255, 162, 128);
    colorRed = match.red;
    colorPurple = makecol(115, 29, 115);
    colorLightGreen = makecol(128, 255, 148);
    colorGreen = match.green;
    colorTeal = makecol(29, 115, 115);
    colorYellow = makecol(255, 255, 0);
    colorBackground = match.background;
}

void GameState::buildTileMasks() {
    for (int m = 0; m < MASK_COUNT; ++m)
        buildTileMask(bitmaps[tileMaskGraphics[m]], tileMasks, m);
}

int GameState::loadGraphics() {
    const int loaded = loadImageFiles(dataPath("gfx/"), bitmaps, logger.get());
    if (loaded > GFX_ARMORBAR)
        makeColors(); // for the palette the armour bar's image set
    if (loaded < GFX_COUNT)
        return loaded;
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
