#pragma once
// The match picture as the game and the runner hand it to whatever draws it:
// the world as it is after the last update, the players' names and how the
// match stands. The game's match view draws it (shell/AllegroMatchView.h),
// on the screen or into the runner's clips.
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
