#include "net/RemotePlayerSource.h"

#include <gtest/gtest.h>

namespace {
TankControls bits(std::uint8_t b) {
    return TankControls::fromBits(b);
}
} // namespace

// The other computer's tank: arrived controls as they are, and beyond them
// no new presses with fire held as it last was.
TEST(RemotePlayerSource, GivesArrivedControlsAndPredictsTheRest) {
    ControlsWindow arrived;
    arrived.reset(0);
    RemotePlayerSource source(arrived);
    MatchWorld world;
    EXPECT_EQ(source.nextControls(world, 1, 0), TankControls()); // nothing yet: idle
    const std::uint8_t fire = TankControls{false, false, false, false, false, true}.toBits();
    arrived.push(bits(0x01));
    arrived.push(bits(static_cast<std::uint8_t>(fire | 0x04)));
    EXPECT_EQ(source.nextControls(world, 1, 0), bits(0x01));
    EXPECT_EQ(source.nextControls(world, 1, 1), bits(static_cast<std::uint8_t>(fire | 0x04)));
    EXPECT_EQ(source.nextControls(world, 1, 2), bits(fire)); // predicted: fire held, no press
    EXPECT_EQ(source.nextControls(world, 1, 9), bits(fire));
}

// This computer's controls given ahead: the first updates of the input delay
// idle, the window forgetting what lies too far back.
TEST(RemotePlayerSource, GivenControlsStartIdleAndKeepTheWindow) {
    ControlsWindow given;
    given.reset(2);
    GivenControlsSource source(given);
    MatchWorld world;
    given.push(bits(0x02));
    EXPECT_EQ(given.known(), 3);
    EXPECT_EQ(source.nextControls(world, 0, 1), TankControls());
    EXPECT_EQ(source.nextControls(world, 0, 2), bits(0x02));
    EXPECT_EQ(source.nextControls(world, 0, 3), TankControls()); // not given yet
    for (int i = 0; i < ROLLBACK_WINDOW; ++i)
        given.push(bits(0x08));
    EXPECT_EQ(given.at(2), TankControls()); // beyond the window
    EXPECT_EQ(given.at(given.known() - 1), bits(0x08));
}
