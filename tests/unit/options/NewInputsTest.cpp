#include "options/NewInputs.h"

#include <gtest/gtest.h>

namespace {

// One pad (the first or the second) as sampled.
struct Pads {
    PadSnapshot pad[2];
    Pads(int which = -1) {
        if (which >= 0)
            pad[which].present = true;
    }
};

} // namespace

// A key is new when it goes down; a pad input when it goes down on either
// pad by the pads' own rule: a stick pushed beyond the dead zone (40% of its
// travel by default: beyond 51), pushed again only after it came back within
// half of it (25).
TEST(NewInputs, KeysAndPadInputsThatWentDown) {
    struct Step {
        int key;     // down in this sample (0: none)
        int pad;     // the pad present (-1: none)
        int button;  // held on it (-1: none)
        int stickX;  // its first stick's x
        int newKey;  // expected
        bool hasPad; // expected: a pad input went down
        PadInput input;
    };
    struct Case {
        const char* what;
        Step opened; // as the screen opens
        std::vector<Step> steps;
    };
    const PadInput none{};
    const PadInput right{PAD_STICK_RIGHT, 0};
    const PadInput left{PAD_STICK_LEFT, 0};
    const Case cases[] = {
        {"a key going down",
         {0, -1, -1, 0, 0, false, none},
         {{KEY_CODE_COUNT - 1, -1, -1, 0, KEY_CODE_COUNT - 1, false, none},
          {KEY_CODE_COUNT - 1, -1, -1, 0, 0, false, none}}},
        {"a key held as the screen opens is not new",
         {30, -1, -1, 0, 0, false, none},
         {{30, -1, -1, 0, 0, false, none},
          {0, -1, -1, 0, 0, false, none},
          {30, -1, -1, 0, 30, false, none}}},
        {"a button on the second pad",
         {0, 1, -1, 0, 0, false, none},
         {{0, 1, 7, 0, 0, true, PadInput{PAD_BUTTON, 7}}, {0, 1, 7, 0, 0, false, none}}},
        {"a push beyond the dead zone, not at 64 only",
         {0, 0, -1, 0, 0, false, none},
         {{0, 0, -1, 51, 0, false, none}, {0, 0, -1, 52, 0, true, right}}},
        {"resting on the edge pushes once",
         {0, 0, -1, 0, 0, false, none},
         {{0, 0, -1, 60, 0, true, right},
          {0, 0, -1, 30, 0, false, none},
          {0, 0, -1, 60, 0, false, none},
          {0, 0, -1, 25, 0, false, none},
          {0, 0, -1, 60, 0, true, right}}},
        {"the other way", {0, 0, -1, 0, 0, false, none}, {{0, 0, -1, -100, 0, true, left}}},
        {"a pad gone releases",
         {0, 0, -1, 100, 0, false, none},
         {{0, -1, -1, 0, 0, false, none}, {0, 0, -1, 100, 0, true, right}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlBindings bindings = defaultBindings();
        NewInputs inputs(bindings);
        auto sampled = [](const Step& s, KeyState& keys, Pads& pads) {
            keys = KeyState();
            if (s.key)
                keys.down[s.key] = true;
            pads = Pads(s.pad);
            if (s.pad >= 0) {
                pads.pad[s.pad].x[0] = static_cast<std::int16_t>(s.stickX);
                if (s.button >= 0)
                    pads.pad[s.pad].button[s.button] = true;
            }
        };
        KeyState keys;
        Pads pads;
        sampled(c.opened, keys, pads);
        inputs.start(keys, pads.pad);
        int n = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(n++);
            sampled(s, keys, pads);
            OptionsInput in;
            inputs.sample(keys, pads.pad, in);
            EXPECT_EQ(in.newKey, s.newKey);
            EXPECT_EQ(in.padPresent, s.pad >= 0);
            EXPECT_EQ(in.hasPadInput, s.hasPad);
            if (s.hasPad) {
                EXPECT_EQ(in.padInput.kind, s.input.kind);
                EXPECT_EQ(in.padInput.index, s.input.index);
            }
        }
    }
}

// The dead zone is the players' own (controls.cfg): a wider one needs a
// longer push.
TEST(NewInputs, TheDeadZoneIsThePlayersOwn) {
    ControlBindings bindings = defaultBindings();
    bindings.padDeadZone = 80; // beyond 102
    NewInputs inputs(bindings);
    KeyState keys;
    Pads pads(0);
    inputs.start(keys, pads.pad);
    OptionsInput in;
    pads.pad[0].y[2] = 100;
    inputs.sample(keys, pads.pad, in);
    EXPECT_FALSE(in.hasPadInput);
    pads.pad[0].y[2] = 110;
    inputs.sample(keys, pads.pad, in);
    ASSERT_TRUE(in.hasPadInput);
    EXPECT_EQ(in.padInput.kind, PAD_STICK_DOWN);
    EXPECT_EQ(in.padInput.index, 2);
}
