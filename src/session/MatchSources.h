#pragma once
// The drivers of a match's two tanks, made from its plan alone, the same way
// for the game and the runner: a recording played again drives both tanks as
// recorded; a computer side is driven by the computer its plan records (its
// level and its seed, so the live match and its playback drive alike: the
// driver is made from the record, never beside it); a person's tank, and the
// other computer's in a network match, are driven by the sources the caller
// hands in (the game's players at their keys and pads, the runner's key
// script, the network link's player).
#include "ai/ComputerDriver.h"
#include "control/ControlSource.h"
#include "replay/ReplaySource.h"
#include "session/MatchSession.h"

#include <memory>

class MatchSources {
  public:
    MatchSources() = default;
    MatchSources(MatchSources&&) = default;
    MatchSources& operator=(MatchSources&&) = default;

    // The source of tank 0 (green) or 1 (red); an idle one for a side the
    // plan gave no source (a person's when none was handed in).
    ControlSource& operator[](int tank) { return *sources_[tank == 0 ? 0 : 1]; }
    // The computer driving the tank, or null.
    ComputerDriver* computer(int tank) { return computers_[tank == 0 ? 0 : 1].get(); }

  private:
    friend MatchSources makeSources(const MatchPlan&, ControlSource*, ControlSource*);
    std::unique_ptr<ComputerDriver> computers_[2];
    std::unique_ptr<ReplaySource> recorded_[2];
    std::unique_ptr<IdleControlSource> idle_ = std::make_unique<IdleControlSource>();
    ControlSource* sources_[2] = {idle_.get(), idle_.get()};
};

// green, red: the sources of a person's (or the other computer's) tank.
MatchSources makeSources(const MatchPlan& plan, ControlSource* green = nullptr,
                         ControlSource* red = nullptr);
