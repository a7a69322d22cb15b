#pragma once
// The players of a network match as control sources. Each player's controls
// are kept per update, without gaps from update 0, for the last
// ROLLBACK_WINDOW updates: this computer's player's as given (ahead of the
// update they drive by the input delay), the other computer's as they arrive
// over the link, and a prediction for its updates that have not arrived yet.
// The rollback session runs every update, first or again, with these two
// sources through driveUpdate, like any other match.
#include "control/ControlSource.h"
#include "match/TankControls.h"

#include <cstdint>

constexpr int ROLLBACK_WINDOW = 32;

// One player's controls of the updates known so far.
class ControlsWindow {
  public:
    // Nothing known but the first `idleUpdates` updates, with idle controls.
    void reset(std::int64_t idleUpdates);
    // The controls of the next update not yet known.
    void push(const TankControls& controls);
    // Updates known without a gap, from 0.
    std::int64_t known() const { return known_; }
    // The controls of a known update within the window (idle otherwise).
    TankControls at(std::int64_t update) const;

  private:
    TankControls controls_[ROLLBACK_WINDOW];
    std::int64_t known_ = 0;
};

// This computer's player: its controls as given, each for the update it drives.
class GivenControlsSource : public ControlSource {
  public:
    explicit GivenControlsSource(const ControlsWindow& given) : given_(given) {}
    TankControls nextControls(const MatchWorld&, int, std::int64_t update) override {
        return given_.at(update);
    }

  private:
    const ControlsWindow& given_;
};

// The other computer's player: its controls as arrived, and beyond them the
// prediction: no new presses, fire held as it last was.
class RemotePlayerSource : public ControlSource {
  public:
    explicit RemotePlayerSource(const ControlsWindow& arrived) : arrived_(arrived) {}
    TankControls nextControls(const MatchWorld&, int, std::int64_t update) override;

  private:
    const ControlsWindow& arrived_;
};
