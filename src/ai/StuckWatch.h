#pragma once
// The unsticking rule of a computer driver: a tank that has been trying to
// drive or to turn its hull for `limit` updates without getting anywhere
// (it moved less than a few pixels and turned less than a few degrees: a
// wall it pushes against, a hull turn the rock refuses) is stuck, and the
// driver must do something else at once.
#include "match/Vec2.h"

#include <cstdint>

class StuckWatch {
  public:
    explicit StuckWatch(std::int32_t limit = 18) : limit_(limit) {}
    void reset() {
        count_ = 0;
        anchored_ = false;
    }
    // One update's look at the tank; true once it is stuck (the watch then
    // starts afresh).
    bool update(Vec2 position, float bodyAngle, bool tryingToMove, bool tryingToTurn);

    static constexpr float MIN_TRAVEL = 3.0f; // pixels
    static constexpr float MIN_TURN = 3.0f;   // degrees

  private:
    std::int32_t limit_;
    std::int32_t count_ = 0;
    bool anchored_ = false;
    Vec2 anchor_;
    float anchorAngle_ = 0.0f;
};
