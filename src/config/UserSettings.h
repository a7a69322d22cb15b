#pragma once
// The player's own settings, "settings.cfg" in the user's folder: sound on or
// off, the effects volume, the tanks' colours, the window's size, the meeting
// service's address for internet duels, the computer level last chosen for
// playing alone and the language. One "key = value" line each, as controls.cfg has them; a
// line with an unknown key or a bad value keeps that setting's default and is
// logged. A missing, empty or truncated file (its last line cut short) counts
// as missing: every setting keeps its default.
//
// The game keeps the file in one SettingsStore: read once at start, kept
// whole, and written whole (atomically) whenever a setting changes, with every
// line it does not know (another version's keys, comments) kept as it was.
//
// Adding a setting: a member below, a SETTING_ key, and its row in
// settingRows (UserSettings.cpp: flag, number, choice or text).
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class Logger;

enum class TankColours { Standard = 0, ColourSafe = 1 };

// The language setting that follows the desktop's language.
constexpr const char* LANGUAGE_OF_DESKTOP = "auto";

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
    // The music, beside the effects: on or off, and its volume in percent.
    bool musicOn = true;
    int musicVolume = 80;
    // The arena chosen last (its file's name), shown again at the next start;
    // empty while none was chosen.
    std::string arena;
    // The language the game speaks: a code of core/Language.h ("de"), or
    // LANGUAGE_OF_DESKTOP to follow the environment as gettext does.
    std::string language = LANGUAGE_OF_DESKTOP;
    // The ladder service the Online screen goes to: "HOST" or "HOST:PORT";
    // empty when none is set.
    std::string ladderServer;
    // Whether this computer's matches may be watched through the ladder
    // (rated ones, and internet duels it hosts while a ladder is set).
    bool watchable = true;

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
constexpr const char* SETTING_MUSIC_ON = "music.on";
constexpr const char* SETTING_MUSIC_VOLUME = "music.volume";
constexpr const char* SETTING_ARENA = "arena";
constexpr const char* SETTING_LANGUAGE = "language";
constexpr const char* SETTING_LADDER_SERVER = "ladder.server";
constexpr const char* SETTING_WATCHABLE = "ladder.watchable";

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

// What reading the file found to tell the log: (log kind, line).
using SettingsNotes = std::vector<std::pair<int, std::string>>;

// Reads the file's text (whole lines, at most MAX_SETTINGS_BYTES) and the
// settings in it; false (text empty, the defaults) when it is missing,
// unreadable, empty or truncated.
bool readSettingsText(const std::string& path, std::string& text, UserSettings& s,
                      SettingsNotes* notes);

// The file's text for these settings written over a file's text: each
// setting's line takes its value (a second line of it goes), every other line
// stays as it is, settings the text lacks follow at its end. An empty text
// gives settingsText.
std::string mergedSettingsText(std::string_view fileText, const UserSettings& s);

// The one owner of settings.cfg.
class SettingsStore {
  public:
    // Reads the file at path (once); what it found waits for logNotes.
    void open(const std::string& path);
    // Logs what the reading found (once the log is there).
    void logNotes(Logger* logger);

    const UserSettings& get() const { return settings_; }
    // The settings as given from now on, and the file written whole and at
    // once with them; false (the settings taken still) when it cannot be.
    bool set(const UserSettings& s);
    // The settings changed by change(UserSettings&), then set.
    template <class Change> bool change(Change&& change) {
        UserSettings s = settings_;
        change(s);
        return set(s);
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_ = "settings.cfg";
    std::string text_; // the file as read or last written
    UserSettings settings_;
    SettingsNotes notes_;
};

// "settings.cfg" in a folder ("" for the working folder).
std::string settingsFileIn(const std::string& folder);

// The words the file uses for the colours and the levels.
const char* tankColoursName(TankColours c);
const char* aloneLevelName(int level);
