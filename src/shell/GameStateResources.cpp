// Loading and releasing the images and samples (Resources does the work) and
// the collision masks made from the rock images; the music for the screen.
#include "shell/GameState.h"
#include "shell/Platform.h"
#include "shell/TileMasksAllegro.h"

void GameState::buildTileMasks() {
    for (int m = 0; m < MASK_COUNT; ++m)
        buildTileMask(resources_.image(tileMaskGraphics[m]), stage_.masks(), m);
}

int GameState::loadGraphics() {
    const int loaded = resources_.loadImages(
        dataFolder_, settings_.get().tankColours == TankColours::ColourSafe, logger_.get());
    if (loaded == GFX_COUNT)
        buildTileMasks();
    return loaded;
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
    if (resources_.loadSamples(dataFolder_, logger_.get()) == SFX_COUNT)
        log(LOG_OK, "sample resources successfully loaded.");
    else
        log(LOG_FAILED, "failed to load sample resources.");
    return 0;
}

void GameState::releaseResources() {
    resources_.release(logger_.get(), soundEnabled());
}

void GameState::playMusic(Music piece) {
    static const char* const MATCH_PIECES[] = {"music/match1.wav", "music/match2.wav"};
    const UserSettings& s = settings_.get();
    // Sound off silences everything; music off only the music.
    const int volume = s.soundOn && s.musicOn ? s.musicVolume : 0;
    platform_->setMusicVolume(volume);
    if (piece == Music::Menu)
        musicPath_ = dataPath("music/menu.wav");
    else
        musicPath_ = dataPath(MATCH_PIECES[matchPieces_++ % 2]);
    // Silent music is not played at all: it costs nothing then.
    platform_->playMusic(volume > 0 && soundEnabled() ? musicPath_ : std::string());
}
