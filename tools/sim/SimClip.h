#pragma once
// The runner's clip maker: the match picture drawn with the game's own
// drawing (AllegroMatchView) and images into a memory bitmap and added to an
// animated GIF. No display, no GameState.
#include "GifClip.h"
#include "core/ResourceIds.h"
#include "session/MatchPicture.h"
#include "shell/AllegroMatchView.h"
#include "shell/MatchRepaint.h"
#include "shell/Resources.h"

#include <memory>
#include <string>

struct BITMAP;

class ClipMaker {
  public:
    ClipMaker();
    ~ClipMaker();
    ClipMaker(const ClipMaker&) = delete;
    ClipMaker& operator=(const ClipMaker&) = delete;
    // Loads the game's images from dataFolder/gfx/, makes the frame's bitmap
    // and opens the GIF (shrink 1: full size, 2: half), to hold at most what
    // `limits` allow. Allegro must be started.
    bool start(const std::string& path, const std::string& dataFolder, int shrink, std::string* why,
               const ClipLimits& limits = ClipLimits());
    // Draws the picture and adds it for `delay` hundredths.
    bool frame(const MatchPicture& picture, int delay, std::string* why);
    bool finish(std::string* why);
    // True when the clip holds what its limits allow (`why` says which).
    bool full(std::string* why) const;
    // Removes the clip's file instead of finishing it.
    void discard();
    int frames() const;

  private:
    Resources resources_;
    BITMAP* frame_ = nullptr;
    MatchRepaint repaint_; // never measured: every frame is whole
    AllegroMatchView view_{resources_, &frame_, repaint_, nullptr};
    std::unique_ptr<GifClip> clip_;
};
