/*
 * Reads, checks, merges and writes the player's settings as "key = value" lines, driven by one
 * table whose rows pair a key with a read and a write function. Reading runs from the file through
 * readSettingsText to parseNoting, which starts from the defaults and hands the lines to setKey;
 * complaints gather as notes, so reading can happen before there is a log. Writing goes back
 * through the same rows, as a fresh text or merged over the old one. SettingsStore joins the two:
 * open has to come before set, or the merge has no old text to keep.
 */
#include "config/UserSettings.h"

#include "core/AtomicFile.h"
#include "core/Files.h"
#include "core/GamePaths.h"
#include "core/Language.h"
#include "core/Logger.h"
#include "core/TextTrim.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <type_traits>

namespace {

// A word's place here is the number held in aloneLevel, so reordering the words would change what
// a stored level means.
const char* const levelNames[ALONE_LEVEL_COUNT] = {"rookie", "veteran", "ace", "master"};

// The whole value must be one number: from_chars skips no blanks and takes no plus sign, and the
// test on end refuses leftovers, so "80%" and "+5" fail while "080" reads as 80. On refusal out is
// untouched.
bool readNumber(std::string_view value, int low, int high, int& out) {
    int n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc() || end != value.data() + value.size() || n < low || n > high)
        return false;
    out = n;
    return true;
}

// An address is printable ASCII without spaces, so it reads back as one word.
bool plainAddress(std::string_view value) {
    if (value.size() > MAX_MEETING_SERVICE)
        return false;
    for (const char ch : value)
        if (ch <= ' ' || ch > '~')
            return false;
    return true;
}

// Each setting of the file is one row: its key and how its value reads and
// writes. Adding a setting is a member in UserSettings and its row here.
struct SettingRow {
    const char* key;
    bool (*read)(std::string_view value, UserSettings& s); // false: refused
    std::string (*write)(const UserSettings& s);
};

// The member is a template argument, so the lambdas capture nothing and can convert to the plain
// function pointers a SettingRow holds.
template <auto M> SettingRow flag(const char* key) {
    return {key,
            [](std::string_view value, UserSettings& s) {
                int n = 0;
                if (!readNumber(value, 0, 1, n))
                    return false;
                s.*M = n == 1;
                return true;
            },
            [](const UserSettings& s) { return std::string(s.*M ? "1" : "0"); }};
}

// A whole number from low to high that the rule (when given) accepts.
template <auto M, int LOW, int HIGH, bool (*RULE)(int) = nullptr>
SettingRow number(const char* key) {
    return {key,
            [](std::string_view value, UserSettings& s) {
                int n = 0;
                // The range is tested first, then the rule; a refused value leaves the member as
                // it was.
                if (!readNumber(value, LOW, HIGH, n) || (RULE && !RULE(n)))
                    return false;
                s.*M = n;
                return true;
            },
            [](const UserSettings& s) { return std::to_string(s.*M); }};
}

// One of the words (the value is its place among them).
template <auto M, const auto& WORDS> SettingRow choice(const char* key) {
    return {key,
            [](std::string_view value, UserSettings& s) {
                for (std::size_t i = 0; i < std::size(WORDS); ++i)
                    if (value == WORDS[i]) {
                        // The cast to the member's own type lets one template serve both an enum
                        // (tankColours) and an int (aloneLevel).
                        s.*M = static_cast<std::remove_reference_t<decltype(s.*M)>>(i);
                        return true;
                    }
                return false;
            },
            [](const UserSettings& s) {
                // An index without a word is written as the first word, so the line can be read
                // back. A negative one turns into a huge unsigned number and takes the same way.
                const auto i = static_cast<std::size_t>(s.*M);
                return std::string(WORDS[i < std::size(WORDS) ? i : 0]);
            }};
}

// A text the rule accepts.
template <auto M, bool (*RULE)(std::string_view)> SettingRow text(const char* key) {
    return {key,
            [](std::string_view value, UserSettings& s) {
                if (!RULE(value))
                    return false;
                s.*M = std::string(value);
                return true;
            },
            [](const UserSettings& s) { return s.*M; }};
}

constexpr const char* tankColourWords[] = {"standard", "colour-safe"};

// An arena's file name as the arena list names it: a plain name ending in
// .txt, no folders; or none (empty).
bool arenaFileName(std::string_view name) {
    if (name.empty())
        return true;
    // Five characters is the least, one before the ending, as in "a.txt".
    if (name.size() < 5 || name.size() > 255 || name.substr(name.size() - 4) != ".txt")
        return false;
    // The cast keeps bytes above 127 from counting as negative, and so as control characters,
    // where char is signed; names in UTF-8 pass.
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32)
            return false;
    // Refuses names that begin with a dot, such as "..txt".
    return name[0] != '.';
}

// The desktop's language, or one the game ships.
bool languageRule(std::string_view value) {
    return value == LANGUAGE_OF_DESKTOP || languageIndex(value) >= 0;
}

// 0 (not chosen) or a width the game could open.
bool windowWidthRule(int width) {
    return width == 0 || width >= 800;
}

// The order here is the order of the lines in a fresh file and of the settings appended by a
// merge. Keys must differ, because rowOf stops at the first match.
const SettingRow settingRows[] = {
    flag<&UserSettings::soundOn>(SETTING_SOUND_ON),
    number<&UserSettings::effectsVolume, 0, 100>(SETTING_EFFECTS_VOLUME),
    choice<&UserSettings::tankColours, tankColourWords>(SETTING_TANK_COLOURS),
    number<&UserSettings::windowWidth, 0, 16384, windowWidthRule>(SETTING_WINDOW_WIDTH),
    text<&UserSettings::meetingService, plainAddress>(SETTING_MEETING_SERVICE),
    choice<&UserSettings::aloneLevel, levelNames>(SETTING_ALONE_LEVEL),
    flag<&UserSettings::musicOn>(SETTING_MUSIC_ON),
    number<&UserSettings::musicVolume, 0, 100>(SETTING_MUSIC_VOLUME),
    text<&UserSettings::arena, arenaFileName>(SETTING_ARENA),
    text<&UserSettings::language, languageRule>(SETTING_LANGUAGE),
    text<&UserSettings::ladderServer, plainAddress>(SETTING_LADDER_SERVER),
    flag<&UserSettings::watchable>(SETTING_WATCHABLE),
};

const SettingRow* rowOf(std::string_view key) {
    for (const SettingRow& row : settingRows)
        if (key == row.key)
            return &row;
    return nullptr;
}

// Sets one key; false when the key is unknown or the value bad.
bool setKey(std::string_view key, std::string_view value, UserSettings& s) {
    // An unknown key ends here before any read. A refused value changes nothing, so the member
    // keeps its default or what an earlier line of the same key gave it.
    const SettingRow* row = rowOf(key);
    return row && row->read(value, s);
}

std::string settingLine(const SettingRow& row, const UserSettings& s) {
    return std::string(row.key) + " = " + row.write(s) + "\n";
}

} // namespace

const char* tankColoursName(TankColours c) {
    return tankColourWords[c == TankColours::ColourSafe ? 1 : 0];
}

const char* aloneLevelName(int level) {
    // A level out of range gets the default level's word, "veteran" while aloneLevel starts at 1.
    return levelNames[level >= 0 && level < ALONE_LEVEL_COUNT ? level : UserSettings().aloneLevel];
}

std::string settingsText(const UserSettings& s) {
    std::string t = "# Ferrovox settings: written by the Options screen\n";
    for (const SettingRow& row : settingRows)
        t += settingLine(row, s);
    return t;
}

// Walks the old text line by line, then adds the settings it did not meet. With soundOn false, the
// lines "sound.on = 1", "foo = 2", "sound.on = 1" become "sound.on = 0" and "foo = 2", followed by
// the other eleven settings in the table's order.
std::string mergedSettingsText(std::string_view fileText, const UserSettings& s) {
    if (fileText.empty())
        return settingsText(s);
    std::string t;
    bool written[std::size(settingRows)] = {};
    std::size_t start = 0;
    while (start < fileText.size()) {
        std::size_t end = fileText.find('\n', start);
        // A last line without a line end is still taken, and gets one when written.
        if (end == std::string_view::npos)
            end = fileText.size();
        const std::string_view line = fileText.substr(start, end - start);
        start = end + 1;
        const std::string_view kept = trimmed(line, LINE_BLANKS);
        const std::size_t eq = kept.find('=');
        // Blank lines, comments and lines without '=' have no row, so a setting that is commented
        // out stays a comment and its key still counts as unwritten.
        const SettingRow* row = kept.empty() || kept.front() == '#' || eq == std::string_view::npos
                                    ? nullptr
                                    : rowOf(trimmed(kept.substr(0, eq), LINE_BLANKS));
        if (!row) {
            // The untrimmed line is copied, which keeps its indentation and trailing blanks.
            t.append(line);
            t += '\n';
            continue;
        }
        // A setting's line takes its value; a second line of it goes.
        const std::size_t i = static_cast<std::size_t>(row - settingRows);
        if (!written[i])
            t += settingLine(*row, s);
        // Marked by the row's index in settingRows, so that neither a later line nor the loop
        // below writes this setting again.
        written[i] = true;
    }
    for (std::size_t i = 0; i < std::size(settingRows); ++i)
        if (!written[i])
            t += settingLine(settingRows[i], s);
    return t;
}

namespace {

void note(SettingsNotes* notes, int kind, std::string text) {
    if (notes)
        notes->push_back({kind, std::move(text)});
}

bool parseNoting(std::string_view text, UserSettings& s, SettingsNotes* notes) {
    s = UserSettings();
    // settingLine ends its line with '\n', so a text without a final one may have lost part of a
    // value: "sound.volume = 100" cut to "sound.volume = 10" would still read as a valid number.
    // The whole text is refused instead.
    if (text.empty() || text.back() != '\n') {
        note(notes, LOG_ERROR,
             text.empty() ? "settings file is empty: default settings used"
                          : "settings file is cut short: default settings used");
        return false;
    }
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        // Cannot miss: the text is known to end with '\n', so no npos test is needed.
        const std::size_t end = text.find('\n', start);
        const std::string_view line = trimmed(text.substr(start, end - start), LINE_BLANKS);
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        // The first '=' divides the line; further ones belong to the value.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            note(notes, LOG_ERROR,
                 "settings file line " + std::to_string(lineNumber) + " has no '=': ignored");
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, eq), LINE_BLANKS);
        const std::string_view value = trimmed(line.substr(eq + 1), LINE_BLANKS);
        if (!setKey(key, value, s))
            note(notes, LOG_ERROR,
                 "settings file line " + std::to_string(lineNumber) + ": '" + std::string(key) +
                     "' unknown or its value refused; its default is kept");
    }
    return true;
}

void logNotes(const SettingsNotes& notes, Logger* logger) {
    for (const auto& [kind, text] : notes)
        logTo(logger, kind, text);
}

} // namespace

bool parseSettings(std::string_view text, UserSettings& s, Logger* logger) {
    SettingsNotes notes;
    const bool read = parseNoting(text, s, &notes);
    logNotes(notes, logger);
    return read;
}

bool readSettingsText(const std::string& path, std::string& text, UserSettings& s,
                      SettingsNotes* notes) {
    // Both results are reset first, so the early returns below leave the defaults and an empty
    // text.
    s = UserSettings();
    text.clear();
    std::string reason;
    std::FILE* in = openFileToRead(path.c_str(), SETTINGS_FILE_MAX_BYTES, &reason);
    if (!in) {
        // A missing file is logged as a plain message, since it is normal at a first start; other
        // reasons count as errors.
        note(notes, isMissingReason(reason) ? LOG_MSG : LOG_ERROR,
             "settings file " + path + " not read (" + reason + "): default settings used");
        return false;
    }
    // One byte more than the limit, so that a longer file shows itself: 4097 bytes read means too
    // long, 4096 just fits.
    text.assign(MAX_SETTINGS_BYTES + 1, '\0');
    const std::size_t got = std::fread(&text[0], 1, text.size(), in);
    // Asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        text.clear();
        note(notes, LOG_ERROR, "settings file " + path + " could not be read: defaults used");
        return false;
    }
    text.resize(got);
    if (got > MAX_SETTINGS_BYTES) {
        // Only whole lines count: the text is cut after its last full line.
        text.resize(MAX_SETTINGS_BYTES);
        // Without any line end nothing is left, and parseNoting then treats the text as empty.
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
        note(notes, LOG_ERROR,
             "settings file longer than " + std::to_string(MAX_SETTINGS_BYTES) +
                 " bytes: the rest is ignored");
    }
    if (parseNoting(text, s, notes))
        return true;
    text.clear(); // neither believed nor kept
    return false;
}

bool readSettingsFile(const std::string& path, UserSettings& s, Logger* logger) {
    std::string text;
    SettingsNotes notes;
    const bool read = readSettingsText(path, text, s, &notes);
    logNotes(notes, logger);
    return read;
}

bool writeSettingsFile(const std::string& path, const UserSettings& s) {
    return writeFileAtomically(path, settingsText(s));
}

std::string settingsFileIn(const std::string& folder) {
    return folder.empty() ? std::string("settings.cfg") : joinPath(folder, "settings.cfg");
}

void SettingsStore::open(const std::string& path) {
    path_ = path;
    notes_.clear();
    // The result can be dropped: on failure settings_ already holds the defaults, text_ is empty
    // and notes_ says why.
    readSettingsText(path_, text_, settings_, &notes_);
}

// Clearing the notes means a second call does not log them again. The leading :: picks the free
// function, which this member's name would otherwise hide.
void SettingsStore::logNotes(Logger* logger) {
    ::logNotes(notes_, logger);
    notes_.clear();
}

// The new settings count at once, even if the write fails, but text_ changes only after a
// successful write. A later call therefore merges over the last text known to be in the file. The
// file is not read again here, so edits made to it since open are overwritten.
bool SettingsStore::set(const UserSettings& s) {
    settings_ = s;
    const std::string text = mergedSettingsText(text_, s);
    if (!writeFileAtomically(path_, text))
        return false;
    text_ = text;
    return true;
}
