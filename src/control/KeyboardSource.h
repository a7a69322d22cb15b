#pragma once
// The keyboard as a tank's control source: the tank's keys of the shared
// match keyboard, sampled by the loop once per update before the sources are
// asked.
#include "control/ControlSource.h"
#include "control/MatchKeys.h"
#include "control/Pad.h"

class KeyboardSource : public ControlSource {
  public:
    explicit KeyboardSource(const MatchKeyboard& keyboard) : keyboard_(keyboard) {}
    TankControls nextControls(const MatchWorld&, int tank, std::int64_t) override {
        return keyboard_.controls(tank);
    }

  private:
    const MatchKeyboard& keyboard_;
};

// The one player of a network match on the default keyboard: either key set
// drives the tank.
class EitherKeysSource : public ControlSource {
  public:
    explicit EitherKeysSource(const MatchKeyboard& keyboard) : keyboard_(keyboard) {}
    TankControls nextControls(const MatchWorld&, int, std::int64_t) override {
        return mergeControls(keyboard_.controls(0), keyboard_.controls(1));
    }

  private:
    const MatchKeyboard& keyboard_;
};
