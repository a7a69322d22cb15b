#pragma once
// The whole state of a match at the start of one update, to go back to it:
// both tanks and their turn latches, the contents of the shot and particle
// stores, the match clock, the arena's cells, the run state and the game's
// random generator. The stores are copied into room reserved once, so saving
// and restoring never allocate during a match.
//
// The sound controller is deliberately not part of it: its state says what is
// audible now (the track loops, the turning grind), which does not change when
// the simulation goes back. The next update heard calls it with the corrected
// tanks and it starts, moves or stops its loops from there.
#include "arena/Arena.h"
#include "match/MatchRun.h"
#include "match/MatchWorld.h"

#include <cstdint>
#include <vector>

class MatchSnapshot {
  public:
    // Room for stores of these sizes; false when it cannot be had.
    bool reserve(std::int32_t shotCapacity, std::int32_t particleCapacity);
    // False (nothing saved) when the world's stores are larger than the room.
    bool save(const MatchWorld& world, const MatchRun& run);
    // Puts the saved state back; the world keeps its stores, constants,
    // masks and sound.
    void restore(MatchWorld& world, MatchRun& run) const;

  private:
    Tank tanks_[2];
    TurnLatches latches_[2];
    std::vector<Shot> shots_;
    std::int32_t shotCount_ = 0;
    std::int32_t nextShot_ = 0;
    std::vector<Particle> particles_;
    std::int32_t particleCount_ = 0;
    std::int32_t nextParticle_ = 0;
    bool particlesEnabled_ = false;
    std::int32_t ticksLeft_ = 0;
    Arena arena_;
    bool hasArena_ = false;
    MatchRun run_;
    std::uint32_t random_ = 0;
};
