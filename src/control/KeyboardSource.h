#pragma once
// The keyboard as a tank's control source: the tank's keys of the shared
// match keyboard, sampled by the loop once per update before the sources are
// asked.
#include "control/ControlSource.h"
#include "control/MatchKeys.h"

class KeyboardSource : public ControlSource {
  public:
    explicit KeyboardSource(const MatchKeyboard& keyboard) : keyboard_(keyboard) {}
    TankControls nextControls(const MatchWorld&, int tank, std::int64_t) override {
        return keyboard_.controls(tank);
    }

  private:
    const MatchKeyboard& keyboard_;
};
