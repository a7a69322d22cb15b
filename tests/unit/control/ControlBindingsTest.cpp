// The players' controls file (controls.cfg) and the keyboard it drives.
#include "MatchTestSupport.h"
#include "TempFolder.h"

#include "control/Bindings.h"
#include "control/BoundKeyboard.h"
#include "control/KeyNames.h"
#include "control/Pad.h"
#include "control/PlayerSource.h"
#include "core/Logger.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const char* const DEFAULT_FILE =
    "# Ferrovox controls. One line per tank and action: the keys that work it,\n"
    "# separated by spaces (any number; names as in the manual's chapter on\n"
    "# controls: A to Z, 0 to 9, 0_PAD to 9_PAD, LEFT, RIGHT, UP, DOWN, SPACE,\n"
    "# ENTER, LCONTROL, RCONTROL, LSHIFT, RSHIFT, ALT, ...). A key works one tank\n"
    "# only: a key given to both tanks is refused for both. ESC (leave the match),\n"
    "# F10 and F11 (window size) are the game's own. The game reads this file at\n"
    "# start and writes it again when Options sets keys: delete it to get these\n"
    "# defaults back.\n"
    "green.gunLeft = Q\n"
    "green.gunRight = W\n"
    "green.bodyLeft = A\n"
    "green.bodyRight = S\n"
    "green.lever = D\n"
    "green.fire = E\n"
    "red.gunLeft = 7_PAD U\n"
    "red.gunRight = 8_PAD I\n"
    "red.bodyLeft = 4_PAD J\n"
    "red.bodyRight = 5_PAD K\n"
    "red.lever = 6_PAD L\n"
    "red.fire = 9_PAD O\n"
    "# Gamepads: the first pad drives the green tank, the second the red; the\n"
    "# keys above keep working beside them. Inputs: BUTTON1 to BUTTON32 and\n"
    "# STICK1 to STICK8 with _LEFT, _RIGHT, _UP or _DOWN. A stick pushed beyond\n"
    "# the dead zone (percent of its travel, 5 to 95) presses, back to the middle\n"
    "# releases.\n"
    "pad.gunLeft = STICK2_LEFT BUTTON5\n"
    "pad.gunRight = STICK2_RIGHT BUTTON6\n"
    "pad.bodyLeft = STICK1_LEFT STICK3_LEFT\n"
    "pad.bodyRight = STICK1_RIGHT STICK3_RIGHT\n"
    "pad.lever = BUTTON2\n"
    "pad.fire = BUTTON1\n"
    "pad.deadZone = 40\n";

struct Read {
    ControlBindings bindings;
    bool ok = false;
    std::string log;
};

// Reads a controls file in a fresh folder (content null: no file at all).
Read readFile(const char* content, TempFolder& folder) {
    Read r;
    if (content)
        folder.write("controls.cfg", content);
    {
        Logger logger(folder.file("log.txt"), "Ferrovox");
        r.ok = readControlsFile(folder.file("controls.cfg").c_str(), r.bindings, &logger);
    }
    r.log = folder.read("log.txt");
    return r;
}

// The defaults with some lines replaced, in the file's own words.
std::string defaultsWith(const std::string& lines) {
    ControlBindings b;
    readBindings(lines, b, nullptr);
    return bindingsText(b);
}

TEST(ControlsFile, FirstStartWritesTodaysKeysByteForByte) {
    TempFolder folder;
    Read r = readFile(nullptr, folder);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(folder.read("controls.cfg"), DEFAULT_FILE);
    EXPECT_EQ(bindingsText(r.bindings), DEFAULT_FILE);
    EXPECT_NE(r.log.find("writing controls file: " + folder.file("controls.cfg")),
              std::string::npos);
    EXPECT_NE(r.log.find("controls file written successfully."), std::string::npos);

    // Read back, the written file gives the same bindings and no complaint.
    Read again = readFile(nullptr, folder);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(bindingsText(again.bindings), DEFAULT_FILE);
    EXPECT_EQ(again.log.find("controls.cfg line"), std::string::npos) << again.log;
}

TEST(ControlsFile, LinesAreReadOverTheDefaults) {
    struct Case {
        const char* file;
        const char* expected; // lines over the defaults that the file must give
        const char* logged;   // a log line that must be there ("" none expected)
    } cases[] = {
        // Several keys per action, any case, the keypad as PAD_9 or 9_PAD.
        {"green.fire = SPACE lcontrol\n", "green.fire = SPACE LCONTROL", ""},
        {"red.fire = PAD_9 O\n", "red.fire = 9_PAD O", ""},
        {"green.lever = f\ngreen.lever = G\n", "green.lever = G", ""}, // the last line wins
        {"green.fire = E E E\n", "green.fire = E", ""},
        {"green.fire =\n", "green.fire =", ""}, // no key: pad only
        {"  # a comment\r\n\r\n\tgreen.gunLeft\t=\tZ  X \r\n", "green.gunLeft = Z X", ""},
        {"green.fire = A B C D E F G H I\n", "green.fire = A B C D E F G H",
         "controls.cfg line 1: more than 8 keys for green.fire: 'I' and any after it left out"},
        // Unknown key or action: logged, the action keeps its default.
        {"green.fire = E NOSUCHKEY\n", "",
         "controls.cfg line 1: unknown key 'NOSUCHKEY' for green.fire, which keeps its default"},
        {"red.gunLeft = 10_PAD\n", "", "unknown key '10_PAD' for red.gunLeft"},
        {"green.shoot = SPACE\n", "", "controls.cfg line 1: unknown action 'green.shoot' ignored"},
        {"blue.fire = SPACE\n", "", "unknown action 'blue.fire' ignored"},
        {"fire = SPACE\n", "", "unknown action 'fire' ignored"},
        {"green fire SPACE\n", "", "controls.cfg line 1: 'green fire SPACE' is not"},
        {"green.fire = ESC\n", "",
         "ESC leaves the match and cannot work green.fire, which keeps its default keys"},
        {"red.lever = L F10\n", "", "F10 changes the window's scale and cannot work red.lever"},
        {"green.gunLeft = f11\n", "", "F11 switches full screen and cannot work green.gunLeft"},
        // One key for both tanks: refused for both, named in the log.
        {"green.fire = O\n", "green.fire =\nred.fire = 9_PAD",
         "key O is bound to both tanks (green.fire; red.fire): refused for both"},
        {"green.gunLeft = SPACE\ngreen.gunRight = SPACE\nred.lever = SPACE L\n",
         "green.gunLeft =\ngreen.gunRight =\nred.lever = L",
         "key SPACE is bound to both tanks (green.gunLeft, green.gunRight; red.lever)"},
        // One key for two actions of one tank is the player's choice, said in the log.
        {"green.gunLeft = Z\ngreen.bodyLeft = Z\n", "green.gunLeft = Z\ngreen.bodyLeft = Z",
         "key Z works 2 actions of one tank (green.gunLeft, green.bodyLeft): kept"},
        // The pads.
        {"pad.fire = BUTTON3 stick1_up\n", "pad.fire = BUTTON3 STICK1_UP", ""},
        {"pad.fire = BUTTON33\n", "", "unknown pad input 'BUTTON33' for pad.fire"},
        {"pad.lever = STICK9_LEFT\n", "", "unknown pad input 'STICK9_LEFT'"},
        {"pad.lever = STICK1_SIDEWAYS\n", "", "unknown pad input 'STICK1_SIDEWAYS'"},
        {"pad.deadZone = 20\n", "pad.deadZone = 20", ""},
        {"pad.deadZone = 2\n", "",
         "pad.deadZone '2' is not a whole number from 5 to 95; it stays 40"},
        {"pad.deadZone = 96\n", "", "it stays 40"},
        {"pad.deadZone = lots\n", "", "it stays 40"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        Read r = readFile(c.file, folder);
        EXPECT_TRUE(r.ok) << c.file;
        EXPECT_EQ(bindingsText(r.bindings), defaultsWith(c.expected)) << c.file;
        if (*c.logged)
            EXPECT_NE(r.log.find(c.logged), std::string::npos) << c.file << r.log;
        else
            EXPECT_EQ(r.log.find("controls.cfg line"), std::string::npos) << c.file << r.log;
        EXPECT_EQ(folder.read("controls.cfg"), c.file) << "the file is never rewritten";
    }
}

TEST(ControlsFile, AFileThatCannotBeReadLeavesTheDefaultsAndTheFile) {
    // A folder where the file should be: it opens but cannot be read.
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.file("controls.cfg").c_str(), 0755), 0);
    Read r = readFile(nullptr, folder);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(bindingsText(r.bindings), DEFAULT_FILE);
    EXPECT_NE(r.log.find("controls file"), std::string::npos);
    EXPECT_EQ(r.log.find("writing controls file"), std::string::npos) << r.log;
    struct stat st;
    ASSERT_EQ(stat(folder.file("controls.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    // A folder that does not exist: nothing can be written, the defaults hold.
    TempFolder other;
    ControlBindings b;
    const std::string missing = other.file("no-such-folder/controls.cfg");
    {
        Logger logger(other.file("log.txt"), "Ferrovox");
        EXPECT_FALSE(readControlsFile(missing.c_str(), b, &logger));
    }
    EXPECT_EQ(bindingsText(b), DEFAULT_FILE);
    EXPECT_NE(other.read("log.txt").find("failed to write controls file."), std::string::npos);
}

// An empty file or the game's own file cut short (a first start on a full
// disk once left 0 bytes that every later start read as good) counts as
// missing and is written again; a named pipe is refused at once and left.
TEST(ControlsFile, EmptyCutShortAndPipeFiles) {
    const std::string whole = DEFAULT_FILE;
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"white space", "\n \n"},
        {"cut inside a line", whole.substr(0, whole.find("red.fire") + 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        Read r = readFile(c.text.c_str(), folder);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(folder.read("controls.cfg"), DEFAULT_FILE);
        EXPECT_NE(r.log.find("controls file empty or cut short"), std::string::npos) << r.log;
        EXPECT_NE(r.log.find("controls file written successfully."), std::string::npos) << r.log;
    }
    TempFolder folder;
    ASSERT_EQ(mkfifo(folder.file("controls.cfg").c_str(), 0600), 0);
    Read r = readFile(nullptr, folder); // would wait for a writer for ever
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(bindingsText(r.bindings), DEFAULT_FILE);
    EXPECT_NE(r.log.find("failed to open controls file (it is a named pipe"), std::string::npos)
        << r.log;
    struct stat st;
    ASSERT_EQ(stat(folder.file("controls.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(ControlsFile, LivesBesideTheTuningFile) {
    EXPECT_EQ(controlsFileBeside("constants.cfg"), "controls.cfg");
    EXPECT_EQ(controlsFileBeside("/home/a/.ferrovox/constants.cfg"),
              "/home/a/.ferrovox/controls.cfg");
    EXPECT_EQ(controlsFileBeside("./constants.cfg"), "./controls.cfg");
}

TEST(KeyNames, EveryNameReadsBackToItsCode) {
    for (int code = 1; code < KEY_CODE_COUNT; ++code) {
        ASSERT_NE(keyName(code), nullptr);
        EXPECT_EQ(keyCodeOf(keyName(code)), code) << keyName(code);
    }
    EXPECT_EQ(keyName(0), nullptr);
    EXPECT_EQ(keyName(KEY_CODE_COUNT), nullptr);
    EXPECT_EQ(keyCodeOf("pad_0"), keyCodeOf("0_PAD"));
    EXPECT_EQ(keyCodeOf(""), 0);
    EXPECT_EQ(keyCodeOf("PAD_"), 0);
}

// A match driven from a bound keyboard, as the game drives it.
struct BoundMatch {
    TestMatch m;
    ControlBindings bindings;
    BoundKeyboard keyboard{bindings};
    PadReader pads[2]{PadReader(bindings), PadReader(bindings)};
    PlayerSource green{keyboard, pads[0]};
    PlayerSource red{keyboard, pads[1]};
    UpdateControls last;

    explicit BoundMatch(const std::string& file) {
        readBindings(file, bindings, nullptr);
        m.begin();
    }
    void step(std::initializer_list<int> down) {
        KeyState keys;
        for (int code : down)
            keys.down[code] = true;
        keyboard.sample(keys);
        last = driveUpdate(m.run, m.world, green, red);
    }
};

TEST(BoundKeyboard, ARemappedKeyDrivesAndTheOldKeyNoLonger) {
    const int space = keyCodeOf("SPACE");
    const int x = keyCodeOf("X");
    BoundMatch b("green.fire = SPACE\ngreen.gunLeft = Z X\n");
    b.step({KEYCODE_E, KEYCODE_Q});
    EXPECT_EQ(b.last.tank[0], TankControls());
    b.step({space});
    EXPECT_TRUE(b.last.tank[0].fire);
    b.step({space, x});
    EXPECT_TRUE(b.last.tank[0].fire);
    EXPECT_TRUE(b.last.tank[0].gunLeft);
    EXPECT_EQ(b.m.world.latches[0].gun, -1.0f);
    // Z going down while X is still down is another press (as the red tank's
    // two keys of one action always were); both going down at once are one.
    b.step({space, x, keyCodeOf("Z")});
    EXPECT_TRUE(b.last.tank[0].gunLeft);
    EXPECT_EQ(b.m.world.latches[0].gun, 0.0f);
    b.step({});
    b.step({x, keyCodeOf("Z")});
    EXPECT_EQ(b.m.world.latches[0].gun, -1.0f);
    EXPECT_EQ(b.last.tank[1], TankControls());
}

TEST(BoundKeyboard, DefaultBindingsAreTheMatchKeyboard) {
    // Every pattern of the match keys over two updates gives the same
    // controls from the bound keyboard with the defaults as from the match
    // keyboard (which the runner and the golden run use).
    BoundKeyboard bound(defaultBindings());
    std::uint32_t seed = 12345;
    for (int round = 0; round < 4000; ++round) {
        MatchKeys before, now;
        for (int k = 0; k < MATCH_KEY_COUNT; ++k) {
            seed = seed * 1103515245u + 12345u;
            before.down[k] = (seed >> 16) & 1;
            now.down[k] = (seed >> 17) & 1;
        }
        MatchKeyboard reference;
        reference.sample(before);
        reference.sample(now);
        bound.sample(keyStateOf(before));
        bound.sample(keyStateOf(now));
        for (int tank = 0; tank < 2; ++tank) {
            TankControls expected;
            // Today's mapping, written out once more.
            if (tank == 0) {
                expected.gunLeft = reference.pressed(MK_Q);
                expected.gunRight = reference.pressed(MK_W);
                expected.bodyLeft = reference.pressed(MK_A);
                expected.bodyRight = reference.pressed(MK_S);
                expected.lever = reference.pressed(MK_D);
                expected.fire = reference.held(MK_E);
            } else {
                expected.gunLeft = reference.pressed(MK_7_PAD) || reference.pressed(MK_U);
                expected.gunRight = reference.pressed(MK_8_PAD) || reference.pressed(MK_I);
                expected.bodyLeft = reference.pressed(MK_4_PAD) || reference.pressed(MK_J);
                expected.bodyRight = reference.pressed(MK_5_PAD) || reference.pressed(MK_K);
                expected.lever = reference.pressed(MK_6_PAD) || reference.pressed(MK_L);
                expected.fire = reference.held(MK_9_PAD) || reference.held(MK_O);
            }
            ASSERT_EQ(bound.controls(tank), expected) << round;
            ASSERT_EQ(reference.controls(tank), expected) << round;
        }
        EXPECT_EQ(bound.released(KEYCODE_ESC), reference.released(MK_ESC));
    }
}

} // namespace

// Keys as a player reads them on the Options screen (controls.cfg keeps
// Allegro's names).
TEST(KeyNames, ReadableNamesForThePlayer) {
    struct Case {
        const char* file;
        const char* shown;
    } cases[] = {
        {"7_PAD", "Keypad 7"},
        {"0_PAD", "Keypad 0"},
        {"LEFT", "Left arrow"},
        {"DOWN", "Down arrow"},
        {"LCONTROL", "Left Ctrl"},
        {"RSHIFT", "Right Shift"},
        {"PGUP", "Page Up"},
        {"SPACE", "Space"},
        {"A", "A"},
        {"9", "9"},
        {"F10", "F10"},
        {"OPENBRACE", "["},
        {"ENTER_PAD", "Keypad Enter"},
        {"CIRCUMFLEX", "Circumflex"},
    };
    for (const Case& c : cases) {
        const int code = keyCodeOf(c.file);
        ASSERT_NE(code, 0) << c.file;
        EXPECT_EQ(readableKeyName(code), c.shown) << c.file;
    }
    EXPECT_EQ(readableKeyName(0), "");
    EXPECT_EQ(readableKeyName(KEY_CODE_COUNT), "");
    // Every key has a name of its own on the screen (the two backslash keys
    // are one to a player).
    for (int a = 1; a < KEY_CODE_COUNT; ++a) {
        for (int b = a + 1; b < KEY_CODE_COUNT; ++b) {
            const bool backslashes = std::string(keyName(a)).find("BACKSLASH") == 0 &&
                                     std::string(keyName(b)).find("BACKSLASH") == 0;
            if (!backslashes) {
                EXPECT_NE(readableKeyName(a), readableKeyName(b))
                    << keyName(a) << " and " << keyName(b) << " read alike";
            }
        }
    }
}
