#pragma once
// A tank driven by the players at this computer: its keys on the shared
// keyboard and its pad, both sampled by the loop once per update before the
// sources are asked. Either may press; fire is held while either holds it.
#include "control/BoundKeyboard.h"
#include "control/ControlSource.h"
#include "control/Pad.h"

class PlayerSource : public ControlSource {
  public:
    PlayerSource(const BoundKeyboard& keyboard, const PadReader& pad)
        : keyboard_(keyboard), pad_(pad) {}
    TankControls nextControls(const MatchWorld&, int tank, std::int64_t) override {
        return mergeControls(keyboard_.controls(tank), pad_.controls());
    }

  private:
    const BoundKeyboard& keyboard_;
    const PadReader& pad_;
};
