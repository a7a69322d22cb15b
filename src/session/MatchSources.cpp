/*
 * Picks each tank's control source from the plan, the first match winning: playback, then a
 * computer with a level that parses, then the caller's source, else the idle default.
 */
#include "session/MatchSources.h"

MatchSources makeSources(const MatchPlan& plan, ControlSource* green, ControlSource* red) {
    MatchSources made;
    ControlSource* given[2] = {green, red};
    for (int tank = 0; tank < 2; ++tank) {
        const ReplayDriver& driver = plan.sides[tank].driver;
        AiLevel level = AiLevel::Rookie;
        if (plan.playback) {
            made.recorded_[tank] = std::make_unique<ReplaySource>(*plan.playback);
            // The raw pointer stays valid when MatchSources is moved, because the source itself
            // lives on the heap.
            made.sources_[tank] = made.recorded_[tank].get();
        } else if (driver.kind == DRIVER_COMPUTER && parseAiLevel(driver.label.c_str(), level)) {
            made.computers_[tank] =
                std::make_unique<ComputerDriver>(level, static_cast<std::uint32_t>(driver.seed));
            made.sources_[tank] = made.computers_[tank].get();
        } else if (given[tank]) {
            made.sources_[tank] = given[tank];
        }
    }
    return made;
}
