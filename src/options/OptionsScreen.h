#pragma once
// The Options screen's decisions: the players' keys and pad inputs, the
// window, sound, the tanks' colours, the meeting service's and the ladder's
// addresses, whether spectators may watch, and the language. Pure:
// the shell hands it each pass's sampled keys (and the key or pad input that
// went down, for the one being set) and acts on what it returns: draw, save
// the controls or the settings, apply the display or the sound, leave.
//
// The main list:
//   Green tank's keys / Red tank's keys / Gamepad buttons (with a pad): ENTER
//     opens the tank's actions; on an action ENTER sets its key (the next key
//     pressed replaces its keys; ESC cancels), RIGHT adds one more key, DEL
//     clears it. A key of the other tank is refused with a message (one key
//     may work several actions of the same tank). ESC, F10 and F11 are the
//     game's own and cannot be set.
//   Restore the default keys: ENTER asks, ENTER again restores, any other
//     key keeps the player's keys.
//   Window size, Full screen, Sound, Effects volume, Music, Music volume,
//   Tank colours: LEFT/RIGHT
//     (or ENTER) change them at once.
//   Meeting service, Ladder: ENTER starts typing the address, ENTER keeps it,
//     ESC leaves it as it was.
//   Others may watch my matches: LEFT/RIGHT (or ENTER) turn it on or off.
//   Language: LEFT/RIGHT (or ENTER) step through the desktop's language and
//     every language the game ships; the game speaks it at once.
//   Back, or ESC: back to the main menu.
#include "config/UserSettings.h"
#include "control/Bindings.h"
#include "core/DisplayLayout.h"
#include "core/KeyEdges.h"

#include <string>

enum OptionsRow {
    OPTIONS_GREEN_KEYS = 0,
    OPTIONS_RED_KEYS,
    OPTIONS_PAD,
    OPTIONS_DEFAULT_KEYS,
    OPTIONS_WINDOW,
    OPTIONS_FULLSCREEN,
    OPTIONS_SOUND,
    OPTIONS_VOLUME,
    OPTIONS_MUSIC,
    OPTIONS_MUSIC_VOLUME,
    OPTIONS_COLOURS,
    OPTIONS_MEETING,
    OPTIONS_LADDER,
    OPTIONS_WATCHABLE,
    OPTIONS_LANGUAGE,
    OPTIONS_BACK,
    OPTIONS_ROW_COUNT
};

// Which list the screen shows.
enum class OptionsPage { Main, GreenKeys, RedKeys, PadInputs };

// What the screen is waiting for.
enum class OptionsWait { Nothing, Key, AddedKey, PadInput, Address };

// One pass's input.
struct OptionsInput {
    ScreenKeys keys;
    // A key that went down in this pass (scan code), 0 for none.
    int newKey = 0;
    // Whether a pad is there, and a pad input that went down in this pass.
    bool padPresent = false;
    bool hasPadInput = false;
    PadInput padInput;
    // Key buffer entries typed in this pass (scan code << 8 | character),
    // for the address.
    int typed[16] = {};
    int typedCount = 0;
};

// What the shell does after the pass.
struct OptionsEffects {
    bool draw = false;
    bool saveControls = false;  // controls.cfg from bindings()
    bool saveSettings = false;  // settings.cfg (and display.cfg) from settings()
    bool applyDisplay = false;  // windowWidth() / fullscreen()
    bool applySound = false;    // settings().soundOn / effectsVolume
    bool volumeChanged = false; // the effects' volume: a sample to judge it by
    bool applyMusic = false;    // settings().musicOn / musicVolume
    bool applyColours = false;  // settings().tankColours
    bool applyLanguage = false; // settings().language
    bool leave = false;
};

// The display as it is when the screen opens: the window widths that fit
// (smallest first), the current width and whether the game is full screen.
struct OptionsDisplay {
    int widths[MAX_WINDOW_SIZES] = {GAME_PICTURE_W};
    int widthCount = 1;
    int width = GAME_PICTURE_W;
    bool fullscreen = false;
};

class OptionsScreen {
  public:
    OptionsScreen(const ControlBindings& bindings, const UserSettings& settings,
                  const OptionsDisplay& display);

    OptionsEffects pass(const OptionsInput& in);

    // What the screen shows.
    OptionsPage page() const { return page_; }
    OptionsWait waiting() const { return wait_; }
    int selection() const { return selection_; }
    // The rows of the page: on the main page OPTIONS_ROW_COUNT (the pad's row
    // shows only with a pad: padRowShown()); on a keys page ACTION_COUNT + 1
    // (the actions, then Back).
    int rowCount() const;
    bool padRowShown() const { return padPresent_; }
    // A row's label and value as drawn ("Effects volume", "80%").
    std::string label(int row) const;
    std::string value(int row) const;
    // The message under the list ("" for none): a refusal, a hint.
    const std::string& message() const { return message_; }
    // The address while it is typed (the field, with its cursor).
    const std::string& addressField() const { return addressField_; }
    int addressCursor() const { return addressCursor_; }

    const ControlBindings& bindings() const { return bindings_; }
    const UserSettings& settings() const { return settings_; }
    int windowWidth() const { return display_.width; }
    // The language the desktop asks for ("de"; "en" when none), named on the
    // Language row while the setting follows the desktop.
    void setDesktopLanguage(const std::string& code) { desktopLanguage_ = code; }
    bool fullscreen() const { return display_.fullscreen; }

    // The width of the address field, in characters.
    static constexpr int ADDRESS_FIELD = 40;
    // What the screen's places hold, in characters of the 8-pixel font: a
    // row's label, and the message line under the list.
    static constexpr int LABEL_CHARS = 40;
    static constexpr int MESSAGE_CHARS = 90;

  private:
    OptionsEffects mainPass(const OptionsInput& in);
    OptionsEffects keysPass(const OptionsInput& in);
    OptionsEffects waitPass(const OptionsInput& in);
    void change(int row, int step, OptionsEffects& fx);
    void moveSelection(int step);
    int tank() const { return page_ == OptionsPage::RedKeys ? 1 : 0; }
    // Puts a key on the selected action (replacing its keys or added).
    void setKey(int code, bool add, OptionsEffects& fx);
    void setPadInput(PadInput input, OptionsEffects& fx);
    // Back to the list: the keys down now count as up until they are
    // released, so the key just set or ESC does not act on the list too.
    void stopWaiting(const ScreenKeys& down);

    ControlBindings bindings_;
    UserSettings settings_;
    OptionsDisplay display_;
    KeyEdges keys_;
    OptionsPage page_ = OptionsPage::Main;
    OptionsWait wait_ = OptionsWait::Nothing;
    bool restoreAsked_ = false; // ENTER on "Restore the default keys" once
    int selection_ = 0;
    int mainSelection_ = 0;
    bool padPresent_ = false;
    bool addingPad_ = false;
    ScreenKeys held_;
    ScreenKeys sampled_;
    std::string message_;
    std::string addressField_;
    std::string desktopLanguage_ = "en";
    int addressCursor_ = 0;
    // The setting the address being typed goes to (the meeting service's or
    // the ladder's).
    std::string UserSettings::*addressOf_ = &UserSettings::meetingService;
};
