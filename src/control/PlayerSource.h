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

// The one player at this computer in a network match (the other tank is
// driven from the other computer): either key set and either pad drive the
// tank, a press of any being a press.
class LonePlayerSource : public ControlSource {
  public:
    LonePlayerSource(const BoundKeyboard& keyboard, const PadReader& firstPad,
                     const PadReader& secondPad)
        : keyboard_(keyboard), firstPad_(firstPad), secondPad_(secondPad) {}
    TankControls nextControls(const MatchWorld&, int, std::int64_t) override {
        return mergeControls(mergeControls(keyboard_.controls(0), keyboard_.controls(1)),
                             mergeControls(firstPad_.controls(), secondPad_.controls()));
    }

  private:
    const BoundKeyboard& keyboard_;
    const PadReader& firstPad_;
    const PadReader& secondPad_;
};
