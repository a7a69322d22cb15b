#pragma once
// The match picture as the game and the runner hand it to whatever draws it:
// the world as it is after the last update, the players' names and how the
// match stands. A view draws it; the game's is Allegro's (shell/
// AllegroMatchView.h), on the screen or into the runner's clips.
#include "match/MatchWorld.h"

#include <string>

struct MatchPicture {
    const MatchWorld& world;
    const std::string& greenName;
    const std::string& redName;
    bool matchOver = false;
    bool timeUp = false;
    int winner = -1; // -1 draw, 0 green, 1 red
    // The way-out line under the clock (null: none), and whether it is the
    // question after a first ESC (written to stand out).
    const char* hint = nullptr;
    bool question = false;
};

class MatchView {
  public:
    virtual ~MatchView() = default;
    // The whole picture.
    virtual void drawWhole(const MatchPicture& picture) = 0;
    // A live frame: drawn again only where the picture changed since the
    // last live frame (the first, and any after other drawing, whole).
    virtual void drawLive(const MatchPicture& picture) = 0;
};
