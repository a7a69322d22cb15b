#pragma once
// The unsticking rule of a computer driver: a tank that has been trying to
// drive or to turn its hull for `limit` updates without getting anywhere
// (it moved less than a few pixels and turned less than a few degrees: a
// wall it pushes against, a hull turn the rock refuses) is stuck, and the
// driver must do something else at once.
#include "match/Vec2.h"

#include <cstdint>

// Where a tank last got somewhere. It has made headway once it has moved
// MIN_TRAVEL pixels or turned MIN_TURN degrees from there; a hull rocking
// to and fro against rock gets nowhere however fast it goes.
class HeadwayAnchor {
  public:
    static constexpr float MIN_TRAVEL = 3.0f; // pixels
    static constexpr float MIN_TURN = 3.0f;   // degrees

    // True, and anchored afresh where the tank is, when it has made headway
    // since the last anchor (or has none yet).
    bool moved(Vec2 position, float bodyAngle);
    void forget() { anchored_ = false; }

  private:
    bool anchored_ = false;
    Vec2 anchor_;
    float anchorAngle_ = 0.0f;
};

class StuckWatch {
  public:
    explicit StuckWatch(std::int32_t limit = 18) : limit_(limit) {}
    void reset() {
        count_ = 0;
        anchor_.forget();
    }
    // One update's look at the tank; true once it is stuck (the watch then
    // starts afresh).
    bool update(Vec2 position, float bodyAngle, bool tryingToMove, bool tryingToTurn);

  private:
    std::int32_t limit_;
    std::int32_t count_ = 0;
    HeadwayAnchor anchor_;
};
