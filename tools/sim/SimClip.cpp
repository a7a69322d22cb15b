/*
 * Turns match pictures into the frames of an animated GIF. Setting up loads the images, makes one
 * bitmap and opens the file; after that each picture is drawn over the same bitmap and handed to
 * the GIF writer, until the clip is finished or discarded.
 */
#include "SimClip.h"

#include "GifClip.h"
#include "core/DisplayLayout.h"

#include <allegro.h>

namespace {
// The picture's size: the game's, whatever the window.
constexpr int WIDTH = GAME_PICTURE_W;
constexpr int HEIGHT = GAME_PICTURE_H;
} // namespace

ClipMaker::ClipMaker() : clip_(new GifClip) {}

ClipMaker::~ClipMaker() {
    resources_.release(nullptr, false);
    if (frame_)
        destroy_bitmap(frame_);
    frame_ = nullptr;
}

bool ClipMaker::start(const std::string& path, const std::string& dataFolder, int shrink,
                      std::string* why, const ClipLimits& limits) {
    // Set before the images load, because Allegro converts them to the current colour depth as it
    // reads them.
    set_color_depth(32);
    resources_.makePalette();
    if (resources_.loadImages(dataFolder, false, nullptr) != GFX_COUNT) {
        *why = "cannot load the game's images from " + dataFolder + "/gfx/";
        return false;
    }
    frame_ = create_bitmap_ex(32, WIDTH, HEIGHT);
    if (!frame_) {
        *why = "not enough memory for a frame";
        return false;
    }
    set_clip_rect(frame_, 0, 0, WIDTH - 1, HEIGHT - 1);
    return clip_->open(path, WIDTH / shrink, HEIGHT / shrink, shrink, why, limits);
}

bool ClipMaker::frame(const MatchPicture& picture, int delay, std::string* why) {
    // The view holds the address of frame_, not its value, so it finds the bitmap made after its
    // construction.
    view_.drawWhole(picture);
    return clip_->add(frame_, delay, why);
}

bool ClipMaker::finish(std::string* why) {
    return clip_->close(why);
}

void ClipMaker::discard() {
    clip_->discard();
}

bool ClipMaker::full(std::string* why) const {
    return clip_->full(why);
}

int ClipMaker::frames() const {
    return clip_->frames();
}
