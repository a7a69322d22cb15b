#pragma once
// The one seam through which a tank is driven. Every driver of a tank (the
// keyboard, a gamepad, a computer driver, a replay, the other computer of a
// network match) is a control source: once per logic update, before the
// update runs, the match asks each tank's source for that tank's controls.
// A source may read the match (a computer driver does) but never changes it:
// all it produces is the controls value.
#include "match/MatchWorld.h"
#include "match/TankControls.h"

#include <cstdint>

class ControlSource {
  public:
    virtual ~ControlSource() = default;
    // The controls of tank `tank` (0 green, 1 red) for update `update`
    // (counted from 0 at the start of the match), given the world as it is
    // before that update. Called exactly once per update, in order.
    virtual TankControls nextControls(const MatchWorld& world, int tank, std::int64_t update) = 0;
};

// A source that never touches anything: a tank left alone.
class IdleControlSource : public ControlSource {
  public:
    TankControls nextControls(const MatchWorld&, int, std::int64_t) override {
        return TankControls();
    }
};

class MatchRun;

// The controls both tanks used in one update.
struct UpdateControls {
    TankControls tank[2];
};

// One update of a match driven by two sources: each is asked for its tank's
// controls (green first), then the update runs with them. Returns the
// controls it ran with (as given; a decided match freezes them itself).
UpdateControls driveUpdate(MatchRun& run, MatchWorld& world, ControlSource& green,
                           ControlSource& red);
