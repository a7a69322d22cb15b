#include "SimClip.h"

#include "GifClip.h"
#include "match/MatchRun.h"
#include "shell/GameState.h"

#include <allegro.h>

ClipMaker::ClipMaker() : game_(new GameState(nullptr, nullptr)), clip_(new GifClip) {}

ClipMaker::~ClipMaker() {
    game_->resources().release(nullptr, false);
    if (game_->canvas().bitmap())
        destroy_bitmap(game_->canvas().bitmap());
    game_->canvas().attach(nullptr);
}

bool ClipMaker::start(const std::string& path, const std::string& dataFolder, int shrink,
                      std::string* why) {
    set_color_depth(32);
    game_->resources().makePalette();
    game_->dataFolder = dataFolder;
    if (game_->loadGraphics() != GFX_COUNT) {
        *why = "cannot load the game's images from " + game_->dataPath("gfx/");
        return false;
    }
    const int w = game_->screenWidth();
    const int h = game_->screenHeight();
    game_->canvas().attach(create_bitmap_ex(32, w, h));
    if (!game_->canvas().bitmap()) {
        *why = "not enough memory for a frame";
        return false;
    }
    set_clip_rect(game_->canvas().bitmap(), 0, 0, w - 1, h - 1);
    return clip_->open(path, w / shrink, h / shrink, shrink, why);
}

bool ClipMaker::frame(const MatchRun& run, int delay, std::string* why) {
    game_->composeMatchFrame(run.matchOver, run.timeUp, run.winner);
    return clip_->add(game_->canvas().bitmap(), delay, why);
}

bool ClipMaker::finish(std::string* why) {
    return clip_->close(why);
}

int ClipMaker::frames() const {
    return clip_->frames();
}
