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

// The players at this computer as a match meets them: the keyboard read by
// the players' bindings and the first two pads, sampled together before
// each update that takes them, and the source that drives each tank: its own
// keys and pad, or for a person alone either key set and either pad.
class LocalControls {
  public:
    explicit LocalControls(const ControlBindings& bindings)
        : keyboard_(bindings), greenPad_(bindings), redPad_(bindings), green_(keyboard_, greenPad_),
          red_(keyboard_, redPad_), lone_(keyboard_, greenPad_, redPad_) {}
    LocalControls(const LocalControls&) = delete;
    LocalControls& operator=(const LocalControls&) = delete;

    // Every key and both pads as they are before the next update.
    void sample(const KeyState& keys, const PadSnapshot pads[2]) {
        keyboard_.sample(keys);
        greenPad_.sample(pads[0]);
        redPad_.sample(pads[1]);
    }
    ControlSource& player(int tank, bool alone) {
        if (alone)
            return lone_;
        return tank == 0 ? static_cast<ControlSource&>(green_) : red_;
    }
    // A key released between the last two samples (ESC leaves a match).
    bool released(int code) const { return keyboard_.released(code); }

  private:
    BoundKeyboard keyboard_;
    PadReader greenPad_;
    PadReader redPad_;
    PlayerSource green_;
    PlayerSource red_;
    LonePlayerSource lone_;
};
