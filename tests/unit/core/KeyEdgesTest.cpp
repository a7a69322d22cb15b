// The screens' key edges: presses and releases between two samples, a key
// counted as up before, and the reset after another screen had the keys.
#include "core/KeyEdges.h"

#include <gtest/gtest.h>

namespace {
// Builds a sample with one chosen key set and the others at their defaults. The key is a pointer
// to member, so one loop can run the same steps over different keys.
ScreenKeys with(KeyEdges::Key k, bool down) {
    ScreenKeys keys;
    keys.*k = down;
    return keys;
}
} // namespace

TEST(KeyEdges, PressedAndReleasedOnlyOnTheChange) {
    const KeyEdges::Key all[] = {&ScreenKeys::esc,  &ScreenKeys::enter, &ScreenKeys::up,
                                 &ScreenKeys::down, &ScreenKeys::left,  &ScreenKeys::right,
                                 &ScreenKeys::pgUp, &ScreenKeys::pgDn,  &ScreenKeys::home,
                                 &ScreenKeys::end,  &ScreenKeys::del};
    // The steps run in order on one KeyEdges, and an edge depends on the step before: a key held
    // for two samples is pressed in the first alone, and a key up at the first sample is not
    // released.
    struct Step {
        bool down, pressed, released;
    } steps[] = {
        {false, false, false}, {true, true, false},   {true, false, false},
        {false, false, true},  {false, false, false}, {true, true, false},
    };
    for (KeyEdges::Key k : all) {
        // A new object for each key, so that the held key of the last step does not carry over
        // into the next round.
        KeyEdges edges;
        int i = 0;
        for (const Step& s : steps) {
            edges.sample(with(k, s.down));
            EXPECT_EQ(edges.down(k), s.down) << i;
            EXPECT_EQ(edges.pressed(k), s.pressed) << i;
            EXPECT_EQ(edges.released(k), s.released) << i;
            ++i;
        }
        // Another key's changes are not this key's edges.
        for (KeyEdges::Key other : all) {
            if (other != k) {
                EXPECT_FALSE(edges.pressed(other));
                EXPECT_FALSE(edges.released(other));
            }
        }
    }
}

TEST(KeyEdges, CountAsUpBeforeSwallowsThisPassesRelease) {
    KeyEdges edges;
    edges.sample(with(&ScreenKeys::esc, true));
    edges.sample(ScreenKeys{});
    ASSERT_TRUE(edges.released(&ScreenKeys::esc));
    // The sample before now reads as up too, and up before with up now is neither edge.
    edges.countAsUpBefore(&ScreenKeys::esc);
    EXPECT_FALSE(edges.released(&ScreenKeys::esc));
    EXPECT_FALSE(edges.pressed(&ScreenKeys::esc));
    // Only this pass: the next press and release are edges again.
    edges.sample(with(&ScreenKeys::esc, true));
    EXPECT_TRUE(edges.pressed(&ScreenKeys::esc));
    edges.sample(ScreenKeys{});
    EXPECT_TRUE(edges.released(&ScreenKeys::esc));
}

TEST(KeyEdges, AfterAResetAHeldKeyIsANewPressAndNoRelease) {
    KeyEdges edges;
    edges.sample(with(&ScreenKeys::enter, true));
    // Reset forgets the current state as well as the earlier one. A key let go meanwhile then has
    // no press to be released from, while one still held reads as newly pressed.
    edges.reset();
    EXPECT_FALSE(edges.down(&ScreenKeys::enter));
    edges.sample(ScreenKeys{});
    EXPECT_FALSE(edges.released(&ScreenKeys::enter));
    edges.reset();
    edges.sample(with(&ScreenKeys::enter, true));
    EXPECT_TRUE(edges.pressed(&ScreenKeys::enter));
}
