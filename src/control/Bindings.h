#pragma once
// Which keys and pad inputs work which action of which tank, and the players'
// file of them, "controls.cfg": one line per tank and action
// ("green.fire = E", "red.fire = 9_PAD O", any number of keys per action) and
// one per action of the pads ("pad.fire = BUTTON1"), plus the pads' dead zone.
//
// Read with care: a line naming an unknown action or an unknown key keeps
// that action's default and is logged; a key bound to actions of both tanks
// is refused for both, with a log line naming it. The file is written with
// the defaults when it does not exist, and never rewritten once it does.
#include "control/KeyNames.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class Logger;

enum ControlAction {
    ACTION_GUN_LEFT = 0,
    ACTION_GUN_RIGHT,
    ACTION_BODY_LEFT,
    ACTION_BODY_RIGHT,
    ACTION_LEVER,
    ACTION_FIRE,
    ACTION_COUNT
};

// The file's names of the actions ("gunLeft", ..., "fire"), by ControlAction.
extern const char* const controlActionNames[ACTION_COUNT];

// At most this many keys (or pad inputs) per action; more are logged and left out.
constexpr int MAX_BOUND = 8;

struct KeyList {
    int count = 0;
    std::uint8_t code[MAX_BOUND] = {}; // scan codes
};

// One input of a pad: a button held, or a stick pushed one way.
enum PadInputKind : std::uint8_t {
    PAD_BUTTON = 0,
    PAD_STICK_LEFT,
    PAD_STICK_RIGHT,
    PAD_STICK_UP,
    PAD_STICK_DOWN,
};
struct PadInput {
    PadInputKind kind = PAD_BUTTON;
    std::uint8_t index = 0; // button or stick, from 0 (named from 1 in the file)
};
struct PadList {
    int count = 0;
    PadInput input[MAX_BOUND];
};

// Sizes of a pad as the game reads it.
constexpr int PAD_STICKS = 8;
constexpr int PAD_BUTTONS = 32;

struct ControlBindings {
    KeyList keys[2][ACTION_COUNT]; // [tank 0 green, 1 red][action]
    PadList pad[ACTION_COUNT];     // the same for both pads
    int padDeadZone = 40;          // percent of a stick's full travel
};

// Today's keys: green Q W A S D E; red keypad 7 8 4 5 6 9 or U I J K L O
// (gunLeft, gunRight, bodyLeft, bodyRight, lever, fire); pads: left stick or
// d-pad turn the hull, right stick or the shoulder buttons turn the gun,
// button 1 fires, button 2 works the lever.
const ControlBindings& defaultBindings();

// What a key the game keeps for itself does on every screen ("leaves the
// match" for ESC, F10 and F11 their display uses), or null for a key a player
// may bind. In English, as the log writes it; the screens show it through
// tr().
const char* reservedKeyUse(int code);

// Dead zones outside this range (percent) are refused.
constexpr int MIN_DEAD_ZONE = 5;
constexpr int MAX_DEAD_ZONE = 95;

// A pad input's name ("BUTTON3", "STICK2_LEFT") and back; false when unknown.
std::string padInputName(PadInput input);
bool padInputOf(std::string_view name, PadInput& input);

// The file's text for a set of bindings (the defaults' text is the file
// written on first start).
std::string bindingsText(const ControlBindings& b);

// Reads the lines of a controls file over the defaults, logging every line it
// refuses, then refuses keys bound to both tanks and notes keys on two
// actions of one tank.
void readBindings(std::string_view text, ControlBindings& b, Logger* logger);

// Refuses every key bound to actions of both tanks (takes it out of both and
// logs it by name). Returns the number of keys refused.
int refuseSharedKeys(ControlBindings& b, Logger* logger);

// Logs each key that works two or more actions of one tank (kept: it may be
// meant, but it is said so a slip can be found).
void noteKeysOnTwoActions(const ControlBindings& b, Logger* logger);

// The game's start: reads `fileName` into b (defaults first). A file that does
// not exist is written with the defaults; a file that exists but cannot be
// read leaves the defaults in force and the file as it is. True when the file
// was read.
// When the defaults cannot be written (a full disk, a read-only folder),
// unwritten (when given) gets a short line that says so, for the screen.
bool readControlsFile(const char* fileName, ControlBindings& b, Logger* logger,
                      std::string* unwritten = nullptr);

// controls.cfg beside another file of the game: the folder part of `path`
// (up to its last '/') followed by "controls.cfg".
std::string controlsFileBeside(const std::string& path);
