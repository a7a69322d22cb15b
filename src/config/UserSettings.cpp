#include "config/UserSettings.h"

#include "core/AtomicFile.h"
#include "core/Files.h"
#include "core/GamePaths.h"
#include "core/Logger.h"
#include "core/TextTrim.h"

#include <charconv>
#include <cstdio>

namespace {

const char* const levelNames[ALONE_LEVEL_COUNT] = {"rookie", "veteran", "ace", "master"};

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

// Sets one key; false when the key is unknown or the value bad.
bool setKey(std::string_view key, std::string_view value, UserSettings& s) {
    int n = 0;
    if (key == SETTING_SOUND_ON) {
        if (!readNumber(value, 0, 1, n))
            return false;
        s.soundOn = n == 1;
    } else if (key == SETTING_EFFECTS_VOLUME) {
        if (!readNumber(value, 0, 100, n))
            return false;
        s.effectsVolume = n;
    } else if (key == SETTING_TANK_COLOURS) {
        if (value == tankColoursName(TankColours::Standard))
            s.tankColours = TankColours::Standard;
        else if (value == tankColoursName(TankColours::ColourSafe))
            s.tankColours = TankColours::ColourSafe;
        else
            return false;
    } else if (key == SETTING_WINDOW_WIDTH) {
        // 0 (not chosen) or a width the game could open.
        if (!readNumber(value, 0, 16384, n) || (n != 0 && n < 800))
            return false;
        s.windowWidth = n;
    } else if (key == SETTING_MEETING_SERVICE) {
        if (!plainAddress(value))
            return false;
        s.meetingService = std::string(value);
    } else if (key == SETTING_ALONE_LEVEL) {
        int level = -1;
        for (int i = 0; i < ALONE_LEVEL_COUNT; ++i)
            if (value == levelNames[i])
                level = i;
        if (level < 0)
            return false;
        s.aloneLevel = level;
    } else {
        return false;
    }
    return true;
}

} // namespace

const char* tankColoursName(TankColours c) {
    return c == TankColours::ColourSafe ? "colour-safe" : "standard";
}

const char* aloneLevelName(int level) {
    return levelNames[level >= 0 && level < ALONE_LEVEL_COUNT ? level : UserSettings().aloneLevel];
}

std::string settingsText(const UserSettings& s) {
    std::string t = "# Ferrovox settings: written by the Options screen\n";
    t += std::string(SETTING_SOUND_ON) + " = " + (s.soundOn ? "1" : "0") + "\n";
    t += std::string(SETTING_EFFECTS_VOLUME) + " = " + std::to_string(s.effectsVolume) + "\n";
    t += std::string(SETTING_TANK_COLOURS) + " = " + tankColoursName(s.tankColours) + "\n";
    t += std::string(SETTING_WINDOW_WIDTH) + " = " + std::to_string(s.windowWidth) + "\n";
    t += std::string(SETTING_MEETING_SERVICE) + " = " + s.meetingService + "\n";
    t += std::string(SETTING_ALONE_LEVEL) + " = " + aloneLevelName(s.aloneLevel) + "\n";
    return t;
}

bool parseSettings(std::string_view text, UserSettings& s, Logger* logger) {
    s = UserSettings();
    if (text.empty() || text.back() != '\n') {
        logTo(logger, LOG_ERROR,
              text.empty() ? "settings file is empty: default settings used"
                           : "settings file is cut short: default settings used");
        return false;
    }
    std::size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string_view line = trimmed(text.substr(start, end - start), LINE_BLANKS);
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            logTo(logger, LOG_ERROR,
                  "settings file line " + std::to_string(lineNumber) + " has no '=': ignored");
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, eq), LINE_BLANKS);
        const std::string_view value = trimmed(line.substr(eq + 1), LINE_BLANKS);
        if (!setKey(key, value, s))
            logTo(logger, LOG_ERROR,
                  "settings file line " + std::to_string(lineNumber) + ": '" + std::string(key) +
                      "' unknown or its value refused; its default is kept");
    }
    return true;
}

bool readSettingsFile(const std::string& path, UserSettings& s, Logger* logger) {
    s = UserSettings();
    std::string reason;
    std::FILE* in = openFileToRead(path.c_str(), SETTINGS_FILE_MAX_BYTES, &reason);
    if (!in) {
        logTo(logger, isMissingReason(reason) ? LOG_MSG : LOG_ERROR,
              "settings file " + path + " not read (" + reason + "): default settings used");
        return false;
    }
    std::string text(MAX_SETTINGS_BYTES + 1, '\0');
    const std::size_t got = std::fread(&text[0], 1, text.size(), in);
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed) {
        logTo(logger, LOG_ERROR, "settings file " + path + " could not be read: defaults used");
        return false;
    }
    text.resize(got);
    if (got > MAX_SETTINGS_BYTES) {
        // Only whole lines count: the text is cut after its last full line.
        text.resize(MAX_SETTINGS_BYTES);
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
        logTo(logger, LOG_ERROR,
              "settings file longer than " + std::to_string(MAX_SETTINGS_BYTES) +
                  " bytes: the rest is ignored");
    }
    return parseSettings(text, s, logger);
}

bool writeSettingsFile(const std::string& path, const UserSettings& s) {
    return writeFileAtomically(path, settingsText(s));
}

std::string settingsFileIn(const std::string& folder) {
    return folder.empty() ? std::string("settings.cfg") : joinPath(folder, "settings.cfg");
}
