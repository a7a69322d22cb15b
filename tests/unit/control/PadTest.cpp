// Gamepads as tank controls: the pad logic from snapshots, and pads with the
// keyboard driving a match through the control seam.
#include "MatchTestSupport.h"

#include "control/Bindings.h"
#include "control/BoundKeyboard.h"
#include "control/Pad.h"
#include "control/PlayerSource.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A pad from words: "gone" (no pad), "x1=-60" (stick 1 across), "y3=90"
// (stick 3 up/down), "b2" (button 2 held). Anything else: a present pad at rest.
PadSnapshot pad(const std::string& words) {
    PadSnapshot p;
    p.present = true;
    std::istringstream in(words);
    std::string w;
    while (in >> w) {
        if (w == "gone") {
            p.present = false;
        } else if (w[0] == 'b') {
            p.button[std::stoi(w.substr(1)) - 1] = true;
        } else {
            const int stick = w[1] - '1';
            const int value = std::stoi(w.substr(3));
            (w[0] == 'x' ? p.x : p.y)[stick] = static_cast<std::int16_t>(value);
        }
    }
    return p;
}

// Controls from letters, as the green keys name them: q gun left, w gun right,
// a hull left, s hull right, d lever, e fire.
TankControls controls(const std::string& letters) {
    TankControls c;
    c.gunLeft = letters.find('q') != std::string::npos;
    c.gunRight = letters.find('w') != std::string::npos;
    c.bodyLeft = letters.find('a') != std::string::npos;
    c.bodyRight = letters.find('s') != std::string::npos;
    c.lever = letters.find('d') != std::string::npos;
    c.fire = letters.find('e') != std::string::npos;
    return c;
}

TEST(PadReader, SnapshotsBecomeTankControls) {
    // The default pad bindings: dead zone 40 % (a stick presses beyond 51 and
    // releases at 25 or less).
    struct Step {
        const char* pad;
        const char* expected;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"a resting or barely pushed stick does nothing",
         {{"", ""}, {"x1=-20 x2=30 y1=50", ""}, {"x1=-51", ""}, {"x1=-52", "a"}}},
        {"a stick held over does not press again",
         {{"x1=-100", "a"}, {"x1=-100", ""}, {"x1=-128", ""}}},
        {"pushed and released is one press, pushed again another",
         {{"x2=-90", "q"}, {"x2=0", ""}, {"x2=-90", "q"}, {"x2=90", "w"}}},
        {"near the edge it does not press again and again",
         {{"x1=100", "s"}, {"x1=30", ""}, {"x1=100", ""}, {"x1=25", ""}, {"x1=100", "s"}}},
        {"the d-pad turns the hull, straight from one side to the other",
         {{"x3=-128", "a"}, {"x3=127", "s"}}},
        {"fire is held while its button is held",
         {{"b1", "e"}, {"b1 x1=10", "e"}, {"", ""}, {"b1", "e"}}},
        {"the lever button presses once per press",
         {{"b2", "d"}, {"b2", ""}, {"", ""}, {"b2", "d"}}},
        {"shoulder buttons turn the gun", {{"b5", "q"}, {"b6", "w"}}},
        {"two inputs of one action are one press while either is down",
         {{"x2=-100 b5", "q"}, {"b5", ""}, {"x2=-100", ""}, {"", ""}, {"b5", "q"}}},
        {"a pad that goes away is at rest, and presses anew when back",
         {{"b1 x1=-100", "ae"}, {"gone b1 x1=-100", ""}, {"gone", ""}, {"b1 x1=-100", "ae"}}},
        {"unbound inputs do nothing", {{"y1=-128 y2=127 b3 b4 b32 x8=-128", ""}}},
    };
    for (const Case& c : cases) {
        PadReader reader(defaultBindings());
        int n = 0;
        for (const Step& s : c.steps) {
            reader.sample(pad(s.pad));
            EXPECT_EQ(reader.controls(), controls(s.expected))
                << c.what << ", step " << n << " \"" << s.pad << "\"";
            ++n;
        }
    }
}

TEST(PadReader, TheDeadZoneComesFromTheBindings) {
    ControlBindings b;
    readBindings("pad.deadZone = 10\npad.fire = STICK1_DOWN\n", b, nullptr);
    PadReader reader(b);
    reader.sample(pad("x1=-13")); // 10 % of 128 = 12
    EXPECT_TRUE(reader.controls().bodyLeft);
    reader.sample(pad("y1=13"));
    EXPECT_TRUE(reader.controls().fire);
    EXPECT_FALSE(reader.controls().bodyLeft);
    reader.sample(pad("y1=7")); // above half the dead zone: still held
    EXPECT_TRUE(reader.controls().fire);
    reader.sample(pad("y1=6"));
    EXPECT_FALSE(reader.controls().fire);
}

// A match with both tanks on the keyboard and a pad each, as the game runs it.
struct PadMatch {
    TestMatch m;
    BoundKeyboard keyboard{defaultBindings()};
    PadReader pads[2]{PadReader(defaultBindings()), PadReader(defaultBindings())};
    PlayerSource green{keyboard, pads[0]};
    PlayerSource red{keyboard, pads[1]};
    UpdateControls last;

    PadMatch() { m.begin(); }
    void step(const std::string& greenPad, const std::string& redPad,
              std::initializer_list<int> keys = {}) {
        KeyState k;
        for (int code : keys)
            k.down[code] = true;
        keyboard.sample(k);
        pads[0].sample(pad(greenPad));
        pads[1].sample(pad(redPad));
        last = driveUpdate(m.run, m.world, green, red);
    }
};

TEST(PadsInAMatch, TwoPadsAndTheKeyboardAtOnce) {
    PadMatch p;
    // Green's pad turns the hull while green's keyboard turns the gun; red's
    // pad fires while red's keyboard works the lever.
    p.step("x1=-100", "b1", {KEYCODE_Q, KEYCODE_L});
    EXPECT_EQ(p.last.tank[0], controls("qa"));
    EXPECT_EQ(p.last.tank[1], controls("de"));
    EXPECT_EQ(p.m.world.latches[0].gun, -1.0f);
    EXPECT_EQ(p.m.world.latches[0].body, -1.0f);
    // The same action from the pad and a key in one update is one press.
    p.step("", "b1 x2=100", {KEYCODE_8_PAD});
    EXPECT_EQ(p.last.tank[1], controls("we"));
    EXPECT_EQ(p.m.world.latches[1].gun, 1.0f);
    // Fire held on the pad and on a key: released on one, still held.
    p.step("", "b1", {KEYCODE_9_PAD});
    EXPECT_TRUE(p.last.tank[1].fire);
    p.step("", "", {KEYCODE_9_PAD});
    EXPECT_TRUE(p.last.tank[1].fire);
    p.step("", "", {});
    EXPECT_FALSE(p.last.tank[1].fire);
}

TEST(PadsInAMatch, APadThatVanishesLeavesItsTankAtRestAndTheMatchGoesOn) {
    PadMatch p;
    p.m.parkRed();
    for (int i = 0; i < 20; ++i)
        p.step("b1 x1=-100", "");
    EXPECT_TRUE(p.last.tank[0].fire);
    EXPECT_GT(p.m.world.liveShots(), 0);
    const std::int64_t updates = p.m.run.updates;
    const float heat = p.m.world.greenTank.heat;

    p.step("gone", "");
    EXPECT_EQ(p.last.tank[0], TankControls());
    // No stuck fire: the tank stops firing and cools down from now on.
    for (int i = 0; i < 120; ++i)
        p.step("gone", "");
    EXPECT_EQ(p.last.tank[0], TankControls());
    EXPECT_EQ(p.m.run.updates, updates + 121);
    EXPECT_FALSE(p.m.run.finished());
    EXPECT_LT(p.m.world.greenTank.heat, heat);
    // The keyboard still drives the tank without its pad.
    p.step("gone", "", {KEYCODE_E});
    EXPECT_TRUE(p.last.tank[0].fire);
}

} // namespace
