/*
 * Turns the text of the controls file into ControlBindings and back. readControlsFile opens the
 * file and hands at most MAX_FILE_BYTES of it to readBindings, which lays the lines over a copy of
 * the defaults one by one. readLine splits a line and passes its value to readKeyList, readPadList
 * or readNumber; a value they refuse leaves the bindings as they were. Only when all lines are in
 * are keys shared by both tanks taken out and keys doubled within one tank logged. bindingsText
 * goes the other way, and writeControlsFile puts its text on disk when the file is missing or cut
 * short.
 */
#include "control/Bindings.h"

#include "core/AtomicFile.h"
#include "core/Files.h"
#include "core/Logger.h"
#include "core/TextTrim.h"
#include "core/Translate.h"

#include <cerrno>
#include <cstring>

// Indexed by ControlAction, so the order must follow that enum. The words are also the file's
// format: after a change here, lines with the old word are refused as unknown actions.
const char* const controlActionNames[ACTION_COUNT] = {
    "gunLeft", "gunRight", "bodyLeft", "bodyRight", "lever", "fire",
};

namespace {

// Indexed by tank number. readLine matches these words exactly, capitals included, and
// bindingsText writes them.
const char* const TANK_NAMES[2] = {"green", "red"};

// The longest controls file read; anything after it is ignored (and logged).
constexpr std::size_t MAX_FILE_BYTES = 64 * 1024;
// Quoted words in log lines are cut to this length.
constexpr std::size_t MAX_QUOTED = 40;

// Does not check the length: a caller may pass at most MAX_BOUND codes, each small enough for a
// byte.
KeyList keyList(std::initializer_list<int> codes) {
    KeyList l;
    for (int c : codes)
        l.code[l.count++] = static_cast<std::uint8_t>(c);
    return l;
}

PadList padList(std::initializer_list<PadInput> inputs) {
    PadList l;
    for (PadInput in : inputs)
        l.input[l.count++] = in;
    return l;
}

// Takes the number as the file writes it, from 1, and stores it from 0: button(5) holds index 4,
// which padInputName turns back into "BUTTON5".
PadInput button(int number) {
    return PadInput{PAD_BUTTON, static_cast<std::uint8_t>(number - 1)};
}
PadInput stick(int number, PadInputKind way) {
    return PadInput{way, static_cast<std::uint8_t>(number - 1)};
}

// No key may stand in both a green and a red list: readBindings runs refuseSharedKeys over these
// lists too, and would take such a key from both tanks.
ControlBindings makeDefaults() {
    ControlBindings b;
    KeyList* green = b.keys[0];
    green[ACTION_GUN_LEFT] = keyList({KEYCODE_Q});
    green[ACTION_GUN_RIGHT] = keyList({KEYCODE_W});
    green[ACTION_BODY_LEFT] = keyList({KEYCODE_A});
    green[ACTION_BODY_RIGHT] = keyList({KEYCODE_S});
    green[ACTION_LEVER] = keyList({KEYCODE_D});
    green[ACTION_FIRE] = keyList({KEYCODE_E});
    KeyList* red = b.keys[1];
    red[ACTION_GUN_LEFT] = keyList({KEYCODE_7_PAD, KEYCODE_U});
    red[ACTION_GUN_RIGHT] = keyList({KEYCODE_8_PAD, KEYCODE_I});
    red[ACTION_BODY_LEFT] = keyList({KEYCODE_4_PAD, KEYCODE_J});
    red[ACTION_BODY_RIGHT] = keyList({KEYCODE_5_PAD, KEYCODE_K});
    red[ACTION_LEVER] = keyList({KEYCODE_6_PAD, KEYCODE_L});
    red[ACTION_FIRE] = keyList({KEYCODE_9_PAD, KEYCODE_O});
    // Sticks 1 and 2 are a common pad's left and right sticks, stick 3 its
    // d-pad; buttons 5 and 6 its shoulder buttons.
    b.pad[ACTION_GUN_LEFT] = padList({stick(2, PAD_STICK_LEFT), button(5)});
    b.pad[ACTION_GUN_RIGHT] = padList({stick(2, PAD_STICK_RIGHT), button(6)});
    b.pad[ACTION_BODY_LEFT] = padList({stick(1, PAD_STICK_LEFT), stick(3, PAD_STICK_LEFT)});
    b.pad[ACTION_BODY_RIGHT] = padList({stick(1, PAD_STICK_RIGHT), stick(3, PAD_STICK_RIGHT)});
    b.pad[ACTION_LEVER] = padList({button(2)});
    b.pad[ACTION_FIRE] = padList({button(1)});
    b.padDeadZone = 40;
    return b;
}

// Every line starts with '#', so readLine skips it when the file is read back. The text is also
// handed to settingsFileCutShort, so it does more than inform the player.
const char* const FILE_HEADER =
    "# Ferrovox controls. One line per tank and action: the keys that work it,\n"
    "# separated by spaces (any number; names as in the manual's chapter on\n"
    "# controls: A to Z, 0 to 9, 0_PAD to 9_PAD, LEFT, RIGHT, UP, DOWN, SPACE,\n"
    "# ENTER, LCONTROL, RCONTROL, LSHIFT, RSHIFT, ALT, ...). A key works one tank\n"
    "# only: a key given to both tanks is refused for both. ESC (leave the match),\n"
    "# F10 and F11 (window size) are the game's own. The game reads this file at\n"
    "# start and writes it again when Options sets keys: delete it to get these\n"
    "# defaults back.\n";

const char* const PAD_HEADER =
    "# Gamepads: the first pad drives the green tank, the second the red; the\n"
    "# keys above keep working beside them. Inputs: BUTTON1 to BUTTON32 and\n"
    "# STICK1 to STICK8 with _LEFT, _RIGHT, _UP or _DOWN. A stick pushed beyond\n"
    "# the dead zone (percent of its travel, 5 to 95) presses, back to the middle\n"
    "# releases.\n";

std::string_view trim(std::string_view s) {
    return trimmed(s, LINE_BLANKS);
}

std::string quoted(std::string_view s) {
    std::string q = "'";
    for (char ch : s.substr(0, MAX_QUOTED))
        q += (ch >= 32 && ch < 127) ? ch : '?';
    if (s.size() > MAX_QUOTED)
        q += "...";
    return q + "'";
}

// The words of a value, separated by spaces or tabs.
template <typename F> void forEachWord(std::string_view s, F f) {
    // Runs of blanks count as one separator and f never gets an empty word: "Q  W " calls it with
    // "Q" and "W". The words are views into s, valid only as long as its text. f cannot end the
    // walk early, which is why the callers keep a flag of their own.
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t')
            ++i;
        if (i > start)
            f(s.substr(start, i - start));
    }
}

bool sameText(std::string_view a, const char* b) {
    return a == std::string_view(b);
}

// Capitals count here, unlike in key names: "Fire" gives -1. So does an empty name, which is how
// readLine comes to refuse a line without a dot.
int actionOf(std::string_view name) {
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (sameText(name, controlActionNames[a]))
            return a;
    return -1;
}

// Digits only, no sign or blanks. The limit of six keeps v at 999999 or less, so it cannot
// overflow an int. Leading zeros pass ("007" is 7), and value is left alone on failure.
bool readNumber(std::string_view s, int& value) {
    if (s.empty() || s.size() > 6)
        return false;
    int v = 0;
    for (char ch : s) {
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + (ch - '0');
    }
    value = v;
    return true;
}

std::string lineTag(int number) {
    return "controls.cfg line " + std::to_string(number) + ": ";
}

// A key line's value; false (logged) when a word is not a key that may be bound.
bool readKeyList(std::string_view value, const std::string& action, int number, KeyList& out,
                 Logger* logger) {
    // The words are gathered here and copied to out only when none was refused, so "green.fire = E
    // FOO" changes nothing, not even for E. An empty value is good: "green.fire =" leaves the
    // action without keys.
    KeyList list;
    bool good = true;
    forEachWord(value, [&](std::string_view word) {
        // Only the first bad word of a line is logged; the walk goes on, but the rest is passed
        // over.
        if (!good)
            return;
        const int code = keyCodeOf(word);
        if (code == 0) {
            logTo(logger, LOG_ERROR,
                  lineTag(number) + "unknown key " + quoted(word) + " for " + action + ", which " +
                      "keeps its default keys");
            good = false;
            return;
        }
        // Comes after the test for 0, so keyName has a name to give for the log line.
        if (const char* use = reservedKeyUse(code)) {
            logTo(logger, LOG_ERROR,
                  lineTag(number) + keyName(code) + " " + use + " and cannot work " + action +
                      ", which keeps its default keys");
            good = false;
            return;
        }
        for (int i = 0; i < list.count; ++i)
            if (list.code[i] == code)
                return; // named twice: once is enough
        // Not an error of the whole line: with nine different keys the first eight stand and the
        // ninth is logged. Repeats were dropped above, so a key named again neither uses up a
        // place nor gets logged here.
        if (list.count == MAX_BOUND) {
            logTo(logger, LOG_ERROR,
                  lineTag(number) + "more than " + std::to_string(MAX_BOUND) + " keys for " +
                      action + ": " + quoted(word) + " and any after it left out");
            return;
        }
        list.code[list.count++] = static_cast<std::uint8_t>(code);
    });
    if (good)
        out = list;
    return good;
}

// Works as readKeyList does: all words or none, repeats dropped, at most MAX_BOUND kept. No input
// is reserved, and one input may work several actions without a log line, since the later checks
// look at keys only.
bool readPadList(std::string_view value, const std::string& action, int number, PadList& out,
                 Logger* logger) {
    PadList list;
    bool good = true;
    forEachWord(value, [&](std::string_view word) {
        if (!good)
            return;
        PadInput input;
        if (!padInputOf(word, input)) {
            logTo(logger, LOG_ERROR,
                  lineTag(number) + "unknown pad input " + quoted(word) + " for " + action +
                      ", which keeps its default inputs");
            good = false;
            return;
        }
        // Kind and index must both match: BUTTON1, STICK1_LEFT and STICK1_RIGHT all have index 0
        // and differ only in kind.
        for (int i = 0; i < list.count; ++i)
            if (list.input[i].kind == input.kind && list.input[i].index == input.index)
                return;
        if (list.count == MAX_BOUND) {
            logTo(logger, LOG_ERROR,
                  lineTag(number) + "more than " + std::to_string(MAX_BOUND) + " inputs for " +
                      action + ": " + quoted(word) + " and any after it left out");
            return;
        }
        list.input[list.count++] = input;
    });
    if (good)
        out = list;
    return good;
}

// "green.fire = E" gives owner "green" and what "fire", so tank 0 and action 5, and readKeyList
// fills b.keys[0][5]. A later good line for the same action replaces the whole list, it does not
// add to it.
void readLine(std::string_view line, int number, ControlBindings& b, Logger* logger) {
    // Trimmed before the test for '#', so an indented comment is still one. A '#' further on
    // starts no comment: in "green.fire = E # shoot" it is read as a key name, and the line is
    // refused.
    line = trim(line);
    if (line.empty() || line[0] == '#')
        return;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        logTo(logger, LOG_ERROR, lineTag(number) + quoted(line) + " is not \"action = keys\"");
        return;
    }
    const std::string_view name = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    // Without a dot the whole name is the owner and what stays empty, which matches no action, so
    // "green = E" ends as an unknown action below.
    const std::size_t dot = name.find('.');
    const std::string_view owner = dot == std::string_view::npos ? name : name.substr(0, dot);
    const std::string_view what =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    const std::string action(name);

    // Must come before actionOf: deadZone is no action and would be refused as unknown.
    if (owner == "pad" && what == "deadZone") {
        int percent = 0;
        // The range is tested only once readNumber has succeeded. "40" passes; "4", "96" and "40%"
        // are refused and the value in force stays.
        if (!readNumber(value, percent) || percent < MIN_DEAD_ZONE || percent > MAX_DEAD_ZONE) {
            logTo(logger, LOG_ERROR,
                  lineTag(number) + "pad.deadZone " + quoted(value) + " is not a whole number " +
                      "from " + std::to_string(MIN_DEAD_ZONE) + " to " +
                      std::to_string(MAX_DEAD_ZONE) + "; it stays " +
                      std::to_string(b.padDeadZone));
            return;
        }
        b.padDeadZone = percent;
        return;
    }
    const int a = actionOf(what);
    int tank = -1;
    if (owner == TANK_NAMES[0])
        tank = 0;
    else if (owner == TANK_NAMES[1])
        tank = 1;
    // The pads have no tank number either, so -1 alone does not make an owner unknown. Past this
    // test, a tank below 0 means "pad".
    if (a < 0 || (tank < 0 && owner != "pad")) {
        logTo(logger, LOG_ERROR, lineTag(number) + "unknown action " + quoted(name) + " ignored");
        return;
    }
    if (tank >= 0)
        readKeyList(value, action, number, b.keys[tank][a], logger);
    else
        readPadList(value, action, number, b.pad[a], logger);
}

} // namespace

// The words are placed between a key's name and " and cannot work ..." in readKeyList's log line
// ("ESC leaves the match and cannot work green.fire"), so a new entry must read well there. N_
// only marks them for translation.
const char* reservedKeyUse(int code) {
    switch (code) {
    case KEYCODE_ESC:
        return N_("leaves the match");
    case KEYCODE_F10:
        return N_("changes the window's scale");
    case KEYCODE_F11:
        return N_("switches full screen");
    default:
        return nullptr;
    }
}

// Built on the first call and shared from then on; whoever wants to change bindings works on a
// copy, as readBindings does.
const ControlBindings& defaultBindings() {
    static const ControlBindings defaults = makeDefaults();
    return defaults;
}

std::string padInputName(PadInput input) {
    // Indexed by PadInputKind, so the order must follow that enum. Entry 0 only fills the place of
    // PAD_BUTTON, which returns before the table is used. Kind PAD_STICK_LEFT with index 1 gives
    // "STICK2_LEFT".
    static const char* const WAYS[] = {"", "_LEFT", "_RIGHT", "_UP", "_DOWN"};
    const std::string number = std::to_string(input.index + 1);
    if (input.kind == PAD_BUTTON)
        return "BUTTON" + number;
    return "STICK" + number + WAYS[input.kind];
}

// Capitals do not matter, and input is written only on success. In "stick2_left" the bar is at 6,
// so the digits are the one character at 5: stick 2, stored as index 1.
bool padInputOf(std::string_view name, PadInput& input) {
    std::string upper(name.substr(0, 20));
    if (name.size() > 20)
        return false;
    for (char& ch : upper)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    std::string_view s(upper);
    // readNumber goes first because it refuses an empty text, so digits[0] exists when it is
    // looked at. A leading zero is refused, which leaves each input one number: BUTTON1 but not
    // BUTTON01.
    auto number = [](std::string_view digits, int limit, int& n) {
        return readNumber(digits, n) && digits[0] != '0' && n >= 1 && n <= limit;
    };
    int n = 0;
    if (s.substr(0, 6) == "BUTTON") {
        if (!number(s.substr(6), PAD_BUTTONS, n))
            return false;
        input = PadInput{PAD_BUTTON, static_cast<std::uint8_t>(n - 1)};
        return true;
    }
    if (s.substr(0, 5) != "STICK")
        return false;
    // The text starts with "STICK", so a bar stands at 5 or later and bar - 5 cannot wrap round.
    // In "STICK_LEFT" it is 0, and the empty number is refused.
    const std::size_t bar = s.find('_');
    if (bar == std::string_view::npos || !number(s.substr(5, bar - 5), PAD_STICKS, n))
        return false;
    const std::string_view way = s.substr(bar + 1);
    PadInputKind kind;
    if (way == "LEFT")
        kind = PAD_STICK_LEFT;
    else if (way == "RIGHT")
        kind = PAD_STICK_RIGHT;
    else if (way == "UP")
        kind = PAD_STICK_UP;
    else if (way == "DOWN")
        kind = PAD_STICK_DOWN;
    else
        return false;
    input = PadInput{kind, static_cast<std::uint8_t>(n - 1)};
    return true;
}

std::string bindingsText(const ControlBindings& b) {
    std::string text = FILE_HEADER;
    for (int tank = 0; tank < 2; ++tank) {
        for (int a = 0; a < ACTION_COUNT; ++a) {
            text += std::string(TANK_NAMES[tank]) + "." + controlActionNames[a] + " =";
            const KeyList& l = b.keys[tank][a];
            for (int i = 0; i < l.count; ++i)
                text += std::string(" ") + keyName(l.code[i]);
            text += '\n';
        }
    }
    text += PAD_HEADER;
    for (int a = 0; a < ACTION_COUNT; ++a) {
        text += std::string("pad.") + controlActionNames[a] + " =";
        const PadList& l = b.pad[a];
        for (int i = 0; i < l.count; ++i)
            text += " " + padInputName(l.input[i]);
        text += '\n';
    }
    text += "pad.deadZone = " + std::to_string(b.padDeadZone) + "\n";
    return text;
}

void readBindings(std::string_view text, ControlBindings& b, Logger* logger) {
    // Actions the file does not name keep their defaults, and these count as bound. With "red.fire
    // = E" as the only line, green.fire still has E, so the key is then refused for both tanks.
    b = defaultBindings();
    int number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // Blank and comment lines are counted as well, so the number in the log is the one an
        // editor shows. A last line without a line break ends at the text's end.
        readLine(text.substr(start, end - start), ++number, b, logger);
        start = end + 1;
    }
    // Sharing is judged only now, over the final lists, since a later line may still replace an
    // earlier one. It goes before the note on doubled keys, which would otherwise say "kept" of a
    // key that is then taken out.
    refuseSharedKeys(b, logger);
    noteKeysOnTwoActions(b, logger);
}

void noteKeysOnTwoActions(const ControlBindings& b, Logger* logger) {
    for (int tank = 0; tank < 2; ++tank)
        for (int code = 1; code < KEY_CODE_COUNT; ++code) {
            std::string where;
            int actions = 0;
            for (int a = 0; a < ACTION_COUNT; ++a) {
                const KeyList& l = b.keys[tank][a];
                for (int i = 0; i < l.count; ++i)
                    if (l.code[i] == code) {
                        where += (where.empty() ? "" : ", ") + std::string(TANK_NAMES[tank]) + "." +
                                 controlActionNames[a];
                        ++actions;
                        // An action counts once for a key, whatever its list holds.
                        break;
                    }
            }
            // The player's choice, kept; said once so a slip can be found.
            if (actions > 1)
                logTo(logger, LOG_MSG,
                      std::string("key ") + keyName(code) + " works " + std::to_string(actions) +
                          " actions of one tank (" + where + "): kept");
        }
}

// A refused key is taken out of every list of both tanks and no default takes its place. With E on
// green.fire and Q E on red.lever, green.fire ends without keys and red.lever keeps Q. The result
// counts keys, not the places they were taken from.
int refuseSharedKeys(ControlBindings& b, Logger* logger) {
    int refused = 0;
    for (int code = 1; code < KEY_CODE_COUNT; ++code) {
        // Filled for both tanks before anything is removed: the texts decide whether the key is
        // shared, and the log line needs all the places.
        std::string where[2];
        for (int tank = 0; tank < 2; ++tank)
            for (int a = 0; a < ACTION_COUNT; ++a) {
                const KeyList& l = b.keys[tank][a];
                for (int i = 0; i < l.count; ++i)
                    if (l.code[i] == code)
                        where[tank] += (where[tank].empty() ? "" : ", ") +
                                       std::string(TANK_NAMES[tank]) + "." + controlActionNames[a];
            }
        if (where[0].empty() || where[1].empty())
            continue;
        for (int tank = 0; tank < 2; ++tank)
            for (int a = 0; a < ACTION_COUNT; ++a) {
                KeyList& l = b.keys[tank][a];
                int kept = 0;
                for (int i = 0; i < l.count; ++i)
                    if (l.code[i] != code)
                        l.code[kept++] = l.code[i];
                l.count = kept;
            }
        logTo(logger, LOG_ERROR,
              std::string("key ") + keyName(code) + " is bound to both tanks (" + where[0] + "; " +
                  where[1] + "): refused for both");
        ++refused;
    }
    return refused;
}

namespace {

// A failure goes to the log and, when the caller gave a string, to unwritten for the screen.
// readControlsFile does not look at the result, as its bindings are in force either way.
bool writeControlsFile(const char* fileName, const ControlBindings& b, Logger* logger,
                       std::string* unwritten) {
    logTo(logger, LOG_BEGIN, std::string("writing controls file: ") + fileName);
    // Whole or not at all: a full disk leaves no empty file behind.
    AtomicWriteFailure failure;
    const bool written = writeFileAtomically(fileName, bindingsText(b), &failure);
    logTo(logger, written ? LOG_OK : LOG_FAILED,
          written ? "controls file written successfully." : "failed to write controls file.");
    if (!written) {
        logTo(logger, LOG_MSG,
              std::string("\"") + fileName + "\" cannot be written: " + failure.reason);
        if (unwritten)
            *unwritten = unwrittenLine(fileName, failure.reason);
    }
    return written;
}

} // namespace

bool readControlsFile(const char* fileName, ControlBindings& b, Logger* logger,
                      std::string* unwritten) {
    // Set before anything can fail, so each early return below leaves complete bindings. False
    // therefore means "not read from the file", not "no controls".
    b = defaultBindings();
    logTo(logger, LOG_BEGIN, std::string("reading controls file: ") + fileName);
    std::string reason;
    std::FILE* in = openFileToRead(fileName, SETTINGS_FILE_MAX_BYTES, &reason);
    if (!in) {
        // For any reason but a missing file, the player's own file may still be there, so it is
        // not written over.
        if (!isMissingReason(reason)) {
            logTo(logger, LOG_FAILED,
                  "failed to open controls file (" + reason +
                      "): default controls used, the file is left as it is.");
            return false;
        }
        // A first start: no failure, the default keys are written.
        logTo(logger, LOG_OK, "no controls file yet: one is written with the default keys.");
        writeControlsFile(fileName, b, logger, unwritten);
        return false;
    }
    // Here the file is replaced with the defaults, unlike one that cannot be opened or read. The
    // stream is closed first, because the write goes to the same name.
    if (settingsFileCutShort(in, FILE_HEADER)) {
        std::fclose(in);
        logTo(logger, LOG_FAILED, "controls file empty or cut short: default controls used.");
        writeControlsFile(fileName, b, logger, unwritten);
        return false;
    }
    // One byte more than the limit tells a file of exactly 65536 bytes, read whole, from a longer
    // one, where got is 65537 and the text is cut back.
    std::string text(MAX_FILE_BYTES + 1, '\0');
    const std::size_t got = std::fread(&text[0], 1, text.size(), in);
    // Reading less than asked for is normal at the file's end, so only the stream's error flag
    // shows a failure. It must be asked for before fclose.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        logTo(logger, LOG_FAILED,
              "failed to read controls file: default controls used, the file is left as it is.");
        return false;
    }
    text.resize(got);
    if (got > MAX_FILE_BYTES) {
        text.resize(MAX_FILE_BYTES);
        logTo(logger, LOG_ERROR,
              "controls file longer than " + std::to_string(MAX_FILE_BYTES) +
                  " bytes: the rest is ignored");
    }
    readBindings(text, b, logger);
    logTo(logger, LOG_OK, "controls file read.");
    return true;
}

// "game/options.cfg" gives "game/controls.cfg". A path without '/' gives the bare name, so the
// file is looked for in the current folder.
std::string controlsFileBeside(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("controls.cfg")
                                      : path.substr(0, slash + 1) + "controls.cfg";
}
