#pragma once
// Where the game's matches are played, as it stands between them: the world
// with the game's own tuning, the arena the menu chose (its tiles, the tanks
// on their start cells), the rock masks the tanks collide with and the match
// sound. A MatchSession points the world at a match's own tuning and arena
// for as long as the match lasts and gives it these back.
#include "arena/Arena.h"
#include "config/Constants.h"
#include "match/MatchSound.h"
#include "match/MatchWorld.h"
#include "match/TileMasks.h"

class MatchStage {
  public:
    MatchStage() {
        world_.constants = &tuning_;
        world_.arena = &arena_;
        world_.masks = &masks_;
        world_.sound = &sound_;
        sound_.constants = &tuning_;
    }
    MatchStage(const MatchStage&) = delete;
    MatchStage& operator=(const MatchStage&) = delete;

    // The game's tuning (constants.cfg).
    Constants& tuning() { return tuning_; }
    const Constants& tuning() const { return tuning_; }
    // The menu's arena.
    Arena& arena() { return arena_; }
    const Arena& arena() const { return arena_; }
    // The world: the menu's arena and the game's tuning between matches, a
    // match's own while it lasts.
    MatchWorld& world() { return world_; }
    const MatchWorld& world() const { return world_; }
    TileMasks& masks() { return masks_; }
    MatchSound& sound() { return sound_; }
    // Whether the sound driver is installed (the match sound keeps it).
    bool soundEnabled() const { return sound_.enabled; }

  private:
    Constants tuning_;
    Arena arena_;
    TileMasks masks_;
    MatchSound sound_;
    MatchWorld world_;
};
