#pragma once
// The runner's clip maker: a GameState (no log, no display) whose match
// world the runner plays, drawn with the game's own drawing code into a
// memory bitmap and added to an animated GIF.
#include <memory>
#include <string>

class GameState;
class GifClip;
class MatchRun;

class ClipMaker {
  public:
    ClipMaker();
    ~ClipMaker();
    // The GameState whose constants, arena and world the match runs in.
    GameState& game() { return *game_; }
    // Loads the game's images from dataFolder/gfx/, makes the back buffer and
    // opens the GIF (shrink 1: full size, 2: half). Allegro must be started.
    bool start(const std::string& path, const std::string& dataFolder, int shrink,
               std::string* why);
    // Draws the match as it is now and adds it for `delay` hundredths.
    bool frame(const MatchRun& run, int delay, std::string* why);
    bool finish(std::string* why);
    int frames() const;

  private:
    std::unique_ptr<GameState> game_;
    std::unique_ptr<GifClip> clip_;
};
