/*
 * Translates between Allegro's scan codes and the names of keys. One table serves both ways:
 * keyName reads it by code, and keyCodeOf searches it for the words of the controls file.
 * readableKeyName starts from the same name and turns it into text for the screen, translated
 * where it is a word, so the table's names must stay as they are for both the file and that
 * lookup. Apart from names, screenKeysOf picks the menus' keys out of a full key state.
 */
#include "control/KeyNames.h"

#include "core/Translate.h"

#include <cctype>

namespace {
// Index = scan code - 1, in the order of Allegro's KEY_ constants.
const char* const KEY_NAMES[KEY_CODE_COUNT - 1] = {
    "A",          "B",          "C",          "D",         "E",          "F",         "G",
    "H",          "I",          "J",          "K",         "L",          "M",         "N",
    "O",          "P",          "Q",          "R",         "S",          "T",         "U",
    "V",          "W",          "X",          "Y",         "Z",          "0",         "1",
    "2",          "3",          "4",          "5",         "6",          "7",         "8",
    "9",          "0_PAD",      "1_PAD",      "2_PAD",     "3_PAD",      "4_PAD",     "5_PAD",
    "6_PAD",      "7_PAD",      "8_PAD",      "9_PAD",     "F1",         "F2",        "F3",
    "F4",         "F5",         "F6",         "F7",        "F8",         "F9",        "F10",
    "F11",        "F12",        "ESC",        "TILDE",     "MINUS",      "EQUALS",    "BACKSPACE",
    "TAB",        "OPENBRACE",  "CLOSEBRACE", "ENTER",     "COLON",      "QUOTE",     "BACKSLASH",
    "BACKSLASH2", "COMMA",      "STOP",       "SLASH",     "SPACE",      "INSERT",    "DEL",
    "HOME",       "END",        "PGUP",       "PGDN",      "LEFT",       "RIGHT",     "UP",
    "DOWN",       "SLASH_PAD",  "ASTERISK",   "MINUS_PAD", "PLUS_PAD",   "DEL_PAD",   "ENTER_PAD",
    "PRTSCR",     "PAUSE",      "ABNT_C1",    "YEN",       "KANA",       "CONVERT",   "NOCONVERT",
    "AT",         "CIRCUMFLEX", "COLON2",     "KANJI",     "EQUALS_PAD", "BACKQUOTE", "SEMICOLON",
    "COMMAND",    "UNKNOWN1",   "UNKNOWN2",   "UNKNOWN3",  "UNKNOWN4",   "UNKNOWN5",  "UNKNOWN6",
    "UNKNOWN7",   "UNKNOWN8",   "LSHIFT",     "RSHIFT",    "LCONTROL",   "RCONTROL",  "ALT",
    "ALTGR",      "LWIN",       "RWIN",       "MENU",      "SCRLOCK",    "NUMLOCK",   "CAPSLOCK",
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

// Names exist for codes 1 to KEY_CODE_COUNT - 1. Others, 0 included, give null, so a caller that
// adds the name to a string must hold a code in that range.
const char* keyName(int code) {
    if (code < 1 || code >= KEY_CODE_COUNT)
        return nullptr;
    return KEY_NAMES[code - 1];
}

// Gives 0 for an unknown name, which is no key's code. The 37 is the code of "0_PAD", at index 36
// of the table, so PAD_9 gives 46; it holds only while the keypad's digits stay together there, in
// order.
int keyCodeOf(std::string_view name) {
    // "PAD_9" is read as "9_PAD".
    if (name.size() == 5 && sameIgnoringCase(name.substr(0, 4), "PAD_") && name[4] >= '0' &&
        name[4] <= '9')
        return 37 + (name[4] - '0');
    for (int code = 1; code < KEY_CODE_COUNT; ++code)
        if (sameIgnoringCase(name, KEY_NAMES[code - 1]))
            return code;
    return 0;
}

// Tries the tables first and then the shape of the name, from the special to the general; the last
// rule takes whatever is left. A code without a name gives an empty string.
std::string readableKeyName(int code) {
    const char* raw = keyName(code);
    if (!raw)
        return std::string();
    const std::string name = raw;
    // Translators: the names of keys as the Options screen lists them; a
    // keyboard's own labels in the language are best.
    static const struct {
        // Must be spelled as in KEY_NAMES: a name that matches no row is not reported, it just
        // falls through to the rules further down.
        const char* name;
        // Only marked for translation here. The table is built once, but trc is called at each
        // lookup, so the text is not tied to the language of the first call.
        const char* shown;
    } SHOWN[] = {
        {"LEFT", NC_("key", "Left arrow")},
        {"RIGHT", NC_("key", "Right arrow")},
        {"UP", NC_("key", "Up arrow")},
        {"DOWN", NC_("key", "Down arrow")},
        {"LSHIFT", NC_("key", "Left Shift")},
        {"RSHIFT", NC_("key", "Right Shift")},
        {"LCONTROL", NC_("key", "Left Ctrl")},
        {"RCONTROL", NC_("key", "Right Ctrl")},
        {"ALT", NC_("key", "Alt")},
        {"ALTGR", NC_("key", "AltGr")},
        {"LWIN", NC_("key", "Left Windows")},
        {"RWIN", NC_("key", "Right Windows")},
        {"MENU", NC_("key", "Menu")},
        {"SPACE", NC_("key", "Space")},
        {"ENTER", NC_("key", "Enter")},
        {"BACKSPACE", NC_("key", "Backspace")},
        {"TAB", NC_("key", "Tab")},
        {"PGUP", NC_("key", "Page Up")},
        {"PGDN", NC_("key", "Page Down")},
        {"DEL", NC_("key", "Delete")},
        {"INSERT", NC_("key", "Insert")},
        {"HOME", NC_("key", "Home")},
        {"END", NC_("key", "End")},
        {"ENTER_PAD", NC_("key", "Keypad Enter")},
        {"CAPSLOCK", NC_("key", "Caps Lock")},
        {"NUMLOCK", NC_("key", "Num Lock")},
        {"SCRLOCK", NC_("key", "Scroll Lock")},
        {"PRTSCR", NC_("key", "Print Screen")},
        {"PAUSE", NC_("key", "Pause")},
        {"ESC", NC_("key", "Esc")},
    };
    // Keys that show their sign.
    static const struct {
        const char* name;
        // The sign typed without Shift on a US keyboard, hence ";" for COLON and "`" for TILDE.
        // Signs are shown as they are, without translation.
        const char* sign;
    } SIGNS[] = {
        {"TILDE", "`"},       {"MINUS", "-"}, {"EQUALS", "="}, {"OPENBRACE", "["},
        {"CLOSEBRACE", "]"},  {"COLON", ";"}, {"QUOTE", "'"},  {"BACKSLASH", "\\"},
        {"BACKSLASH2", "\\"}, {"COMMA", ","}, {"STOP", "."},   {"SLASH", "/"},
    };
    // The keypad's keys: its digits ("7_PAD") and these.
    static const struct {
        // Only the keypad's sign keys need a row. ENTER_PAD has its own words above, and the
        // digits are known by their shape below.
        const char* name;
        const char* sign;
    } KEYPAD[] = {
        {"SLASH_PAD", "/"}, {"ASTERISK", "*"}, {"MINUS_PAD", "-"},
        {"PLUS_PAD", "+"},  {"DEL_PAD", "."},
    };
    for (const auto& s : SHOWN)
        if (name == s.name)
            return trc("key", s.shown);
    for (const auto& s : SIGNS)
        if (name == s.name)
            return s.sign;
    // Translators: a key of the keypad by its sign ("Keypad 7", "Keypad +").
    const char* keypad = NC_("key", "Keypad %s");
    for (const auto& k : KEYPAD)
        if (name == k.name)
            return fillIn(trc("key", keypad), {k.sign});
    // The length of 5 leaves one character before "_PAD": "7_PAD" gives "7" and so "Keypad 7".
    if (name.size() == 5 && name.compare(1, 4, "_PAD") == 0)
        return fillIn(trc("key", keypad), {name.substr(0, 1)});
    if (name.size() == 1)
        return name; // a letter or a digit
    // Anything else: its name in capitals first ("F10", "Kana", "Circumflex").
    std::string shown = name;
    // Starts at 1 to keep the first capital. Digits and underscores stay, so "ABNT_C1" becomes
    // "Abnt_c1".
    for (std::size_t i = 1; i < shown.size(); ++i)
        if (shown[i] >= 'A' && shown[i] <= 'Z')
            shown[i] = static_cast<char>(shown[i] - 'A' + 'a');
    return shown;
}

// Each row pairs a field of ScreenKeys with the scan code that fills it, so a further menu key
// needs a field and a row, not a line of code. The result says which keys are down in this state;
// telling a new press from a held key takes a comparison with an earlier one.
ScreenKeys screenKeysOf(const KeyState& keys) {
    static constexpr struct {
        bool ScreenKeys::*key;
        int code;
    } MENU_KEYS[] = {
        {&ScreenKeys::esc, KEYCODE_ESC},   {&ScreenKeys::enter, KEYCODE_ENTER},
        {&ScreenKeys::up, KEYCODE_UP},     {&ScreenKeys::down, KEYCODE_DOWN},
        {&ScreenKeys::left, KEYCODE_LEFT}, {&ScreenKeys::right, KEYCODE_RIGHT},
        {&ScreenKeys::pgUp, KEYCODE_PGUP}, {&ScreenKeys::pgDn, KEYCODE_PGDN},
        {&ScreenKeys::home, KEYCODE_HOME}, {&ScreenKeys::end, KEYCODE_END},
        {&ScreenKeys::del, KEYCODE_DEL},   {&ScreenKeys::space, KEYCODE_SPACE},
    };
    ScreenKeys out;
    for (const auto& k : MENU_KEYS)
        out.*k.key = keys.down[k.code];
    return out;
}
