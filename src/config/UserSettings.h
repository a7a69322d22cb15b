#pragma once
// The player's own settings, "settings.cfg" in the user's folder: sound on or
// off, the effects volume, the tanks' colours, the window's size, the meeting
// service's address for internet duels and the computer level last chosen for
// playing alone. One "key = value" line each, as controls.cfg has them; a
// line with an unknown key or a bad value keeps that setting's default and is
// logged. The file is written whole (atomically) whenever a setting changes.
// A missing, empty or truncated file (its last line cut short) counts as
// missing: every setting keeps its default.
#include <string>
#include <string_view>

class Logger;

enum class TankColours { Standard = 0, ColourSafe = 1 };

struct UserSettings {
    bool soundOn = true;
    int effectsVolume = 100; // percent, 0 to 100
    TankColours tankColours = TankColours::Standard;
    // The window's width in pixels (its height is three quarters of it); 0
    // while the player has not chosen one.
    int windowWidth = 0;
    // The meeting service for internet duels: "HOST" or "HOST:PORT"; empty
    // when none is set.
    std::string meetingService;
    // The computer level last chosen for playing alone: 0 rookie, 1 veteran,
    // 2 ace, 3 master (the computer opponents' levels, in their order).
    int aloneLevel = 1;

    bool operator==(const UserSettings&) const = default;
};

// How many levels alone.level names.
constexpr int ALONE_LEVEL_COUNT = 4;

// The file's keys.
constexpr const char* SETTING_SOUND_ON = "sound.on";
constexpr const char* SETTING_EFFECTS_VOLUME = "sound.volume";
constexpr const char* SETTING_TANK_COLOURS = "tanks.colours";
constexpr const char* SETTING_WINDOW_WIDTH = "window.width";
constexpr const char* SETTING_MEETING_SERVICE = "net.meetingService";
constexpr const char* SETTING_ALONE_LEVEL = "alone.level";

// The longest meeting service address kept (longer values are refused).
constexpr std::size_t MAX_MEETING_SERVICE = 255;
// A settings file longer than this is read only up to here.
constexpr std::size_t MAX_SETTINGS_BYTES = 4096;

// The file's text for these settings.
std::string settingsText(const UserSettings& s);

// Reads a settings file's text over the defaults. Returns false (and leaves
// the defaults) when the text is empty or truncated; lines it refuses are
// logged (when a logger is given).
bool parseSettings(std::string_view text, UserSettings& s, Logger* logger);

// Reads the file at path through the safe opener: defaults when it is
// missing, unreadable, empty or truncated (logged). True when it was read.
bool readSettingsFile(const std::string& path, UserSettings& s, Logger* logger);

// Replaces the file at path with these settings, whole or not at all.
bool writeSettingsFile(const std::string& path, const UserSettings& s);

// "settings.cfg" in a folder ("" for the working folder).
std::string settingsFileIn(const std::string& folder);

// The words the file uses for the colours and the levels.
const char* tankColoursName(TankColours c);
const char* aloneLevelName(int level);
