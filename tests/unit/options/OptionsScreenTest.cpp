// The Options screen's decisions: setting keys and pad inputs, refusals, the
// default keys, display, sound, colours, the services' addresses and
// spectators.
#include "options/OptionsScreen.h"

#include "control/KeyNames.h"
#include "core/FieldEdit.h"
#include "core/Language.h"
#include "core/TextGlyphs.h"
#include "core/Translate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int KEY_X = 24;     // "X"
constexpr int KEY_Z = 26;     // "Z"
constexpr int KEY_ENTER = 67; // "ENTER"

struct Driver {
    OptionsScreen screen;
    bool pad = false;
    explicit Driver(const OptionsDisplay& d = OptionsDisplay(),
                    const UserSettings& s = UserSettings())
        : screen(defaultBindings(), s, d) {}

    OptionsEffects idle(int newKey = 0) {
        OptionsInput in;
        in.newKey = newKey;
        in.padPresent = pad;
        return screen.pass(in);
    }
    // A menu key going down and up again: two passes; the effects of both.
    OptionsEffects tap(bool ScreenKeys::*k) {
        OptionsInput in;
        in.padPresent = pad;
        in.keys.*k = true;
        OptionsEffects a = screen.pass(in);
        OptionsEffects b = idle();
        a.draw |= b.draw;
        a.saveControls |= b.saveControls;
        a.saveSettings |= b.saveSettings;
        a.applyDisplay |= b.applyDisplay;
        a.applySound |= b.applySound;
        a.applyColours |= b.applyColours;
        a.applyLanguage |= b.applyLanguage;
        a.leave |= b.leave;
        return a;
    }
    void select(int row) {
        for (int i = 0; i < 20 && screen.selection() != row; ++i)
            tap(&ScreenKeys::down);
        ASSERT_EQ(screen.selection(), row);
    }
    // A key pressed while the screen waits for one (held over two passes, as
    // the shell sees a tap, then released).
    OptionsEffects press(int code, bool ScreenKeys::*alsoMenuKey = nullptr) {
        OptionsInput in;
        in.padPresent = pad;
        in.newKey = code;
        if (alsoMenuKey)
            in.keys.*alsoMenuKey = true;
        OptionsEffects fx = screen.pass(in);
        in.newKey = 0;
        screen.pass(in); // still down
        idle();          // released
        return fx;
    }
};

TEST(OptionsScreen, SettingAKeyReplacesTheActionsKeysAndIsSaved) {
    Driver d;
    d.select(OPTIONS_GREEN_KEYS);
    d.tap(&ScreenKeys::enter);
    ASSERT_EQ(d.screen.page(), OptionsPage::GreenKeys);
    d.select(ACTION_FIRE);
    EXPECT_EQ(d.screen.value(ACTION_FIRE), "E");
    d.tap(&ScreenKeys::enter);
    EXPECT_EQ(d.screen.waiting(), OptionsWait::Key);
    EXPECT_NE(d.screen.message().find("green's Fire"), std::string::npos) << d.screen.message();
    const OptionsEffects fx = d.press(KEY_X);
    EXPECT_TRUE(fx.saveControls);
    EXPECT_EQ(d.screen.waiting(), OptionsWait::Nothing);
    EXPECT_EQ(d.screen.value(ACTION_FIRE), "X");
    const KeyList& fire = d.screen.bindings().keys[0][ACTION_FIRE];
    ASSERT_EQ(fire.count, 1);
    EXPECT_EQ(fire.code[0], KEY_X);
    // The file's text reads back as the same bindings.
    ControlBindings back;
    readBindings(bindingsText(d.screen.bindings()), back, nullptr);
    EXPECT_EQ(back.keys[0][ACTION_FIRE].count, 1);
    EXPECT_EQ(back.keys[0][ACTION_FIRE].code[0], KEY_X);
}

TEST(OptionsScreen, SeveralKeysPerActionAndClearing) {
    Driver d;
    d.select(OPTIONS_RED_KEYS);
    d.tap(&ScreenKeys::enter);
    d.select(ACTION_LEVER);
    EXPECT_EQ(d.screen.value(ACTION_LEVER), "Keypad 6, L");
    d.tap(&ScreenKeys::right);
    EXPECT_EQ(d.screen.waiting(), OptionsWait::AddedKey);
    EXPECT_TRUE(d.press(KEY_Z).saveControls);
    EXPECT_EQ(d.screen.value(ACTION_LEVER), "Keypad 6, L, Z");
    EXPECT_TRUE(d.tap(&ScreenKeys::del).saveControls);
    EXPECT_EQ(d.screen.value(ACTION_LEVER), "(none)");
}

TEST(OptionsScreen, RefusedKeysLeaveTheBindingsAsTheyWere) {
    struct Case {
        int code;
        const char* message;
    } cases[] = {
        {KEYCODE_Q, "Q is a key of the green tank (Turn gun left)"},
        {KEYCODE_F10, "F10 changes the window's scale"},
        {KEYCODE_F11, "F11 switches full screen"},
    };
    for (const Case& c : cases) {
        Driver d;
        d.select(OPTIONS_RED_KEYS);
        d.tap(&ScreenKeys::enter);
        d.select(ACTION_FIRE);
        d.tap(&ScreenKeys::enter);
        const OptionsEffects fx = d.press(c.code);
        EXPECT_FALSE(fx.saveControls) << c.code;
        EXPECT_NE(d.screen.message().find(c.message), std::string::npos) << d.screen.message();
        EXPECT_EQ(d.screen.waiting(), OptionsWait::Key); // still waiting for a good key
        EXPECT_EQ(d.screen.value(ACTION_FIRE), "Keypad 9, O");
        // ESC cancels and does not leave the page when it is released.
        d.press(KEYCODE_ESC, &ScreenKeys::esc);
        EXPECT_EQ(d.screen.waiting(), OptionsWait::Nothing);
        EXPECT_EQ(d.screen.page(), OptionsPage::RedKeys);
        EXPECT_EQ(d.screen.message(), "Nothing changed.");
    }
}

TEST(OptionsScreen, AKeyMayWorkSeveralActionsOfTheSameTank) {
    Driver d;
    d.select(OPTIONS_GREEN_KEYS);
    d.tap(&ScreenKeys::enter);
    d.select(ACTION_FIRE);
    d.tap(&ScreenKeys::enter);
    EXPECT_TRUE(d.press(KEYCODE_D).saveControls); // the lever's key
    EXPECT_EQ(d.screen.value(ACTION_FIRE), "D");
    EXPECT_EQ(d.screen.value(ACTION_LEVER), "D");
}

TEST(OptionsScreen, TheKeyJustSetDoesNotActOnTheList) {
    Driver d;
    d.select(OPTIONS_GREEN_KEYS);
    d.tap(&ScreenKeys::enter);
    d.select(ACTION_FIRE);
    d.tap(&ScreenKeys::enter);
    // ENTER itself as the new key: its release must not start another wait.
    d.press(KEY_ENTER, &ScreenKeys::enter);
    EXPECT_EQ(d.screen.waiting(), OptionsWait::Nothing);
    EXPECT_EQ(d.screen.value(ACTION_FIRE), "Enter");
}

TEST(OptionsScreen, DefaultKeysComeBack) {
    Driver d;
    d.select(OPTIONS_GREEN_KEYS);
    d.tap(&ScreenKeys::enter);
    d.tap(&ScreenKeys::del); // gun left cleared
    d.tap(&ScreenKeys::esc);
    ASSERT_EQ(d.screen.page(), OptionsPage::Main);
    EXPECT_EQ(d.screen.bindings().keys[0][ACTION_GUN_LEFT].count, 0);
    // ENTER asks first; another key keeps the keys as they are.
    d.select(OPTIONS_DEFAULT_KEYS);
    EXPECT_FALSE(d.tap(&ScreenKeys::enter).saveControls);
    EXPECT_NE(d.screen.message().find("ENTER again"), std::string::npos) << d.screen.message();
    d.tap(&ScreenKeys::down);
    d.tap(&ScreenKeys::up);
    EXPECT_EQ(d.screen.selection(), OPTIONS_DEFAULT_KEYS);
    EXPECT_FALSE(d.tap(&ScreenKeys::enter).saveControls); // asked afresh
    EXPECT_EQ(d.screen.bindings().keys[0][ACTION_GUN_LEFT].count, 0);
    // ENTER a second time: the default keys are back.
    EXPECT_TRUE(d.tap(&ScreenKeys::enter).saveControls);
    EXPECT_EQ(bindingsText(d.screen.bindings()), bindingsText(defaultBindings()));
}

TEST(OptionsScreen, PadButtonsOnlyWithAPad) {
    Driver d;
    for (int i = 0; i < OPTIONS_ROW_COUNT; ++i) {
        EXPECT_NE(d.screen.selection(), OPTIONS_PAD);
        d.tap(&ScreenKeys::down);
    }
    d.pad = true;
    d.select(OPTIONS_PAD);
    d.tap(&ScreenKeys::enter);
    ASSERT_EQ(d.screen.page(), OptionsPage::PadInputs);
    d.select(ACTION_FIRE);
    d.tap(&ScreenKeys::enter);
    EXPECT_EQ(d.screen.waiting(), OptionsWait::PadInput);
    EXPECT_FALSE(d.press(KEY_X).saveControls); // a key does not set a button
    OptionsInput in;
    in.padPresent = true;
    in.hasPadInput = true;
    in.padInput = PadInput{PAD_BUTTON, 1}; // BUTTON2, the lever's
    EXPECT_TRUE(d.screen.pass(in).saveControls);
    EXPECT_EQ(d.screen.value(ACTION_FIRE), "BUTTON2");
    // The pad goes away: back to the main list.
    d.pad = false;
    EXPECT_TRUE(d.idle().draw);
    EXPECT_EQ(d.screen.page(), OptionsPage::Main);
}

TEST(OptionsScreen, DisplaySoundAndColoursChangeAtOnce) {
    OptionsDisplay display;
    display.widths[1] = 1200;
    display.widthCount = 2;
    display.width = 1200;
    Driver d(display);
    d.select(OPTIONS_WINDOW);
    EXPECT_EQ(d.screen.value(OPTIONS_WINDOW), "1200x900");
    OptionsEffects fx = d.tap(&ScreenKeys::right);
    EXPECT_TRUE(fx.applyDisplay && fx.saveSettings);
    EXPECT_EQ(d.screen.windowWidth(), 800); // wraps to the smallest
    EXPECT_EQ(d.screen.settings().windowWidth, 800);
    d.select(OPTIONS_FULLSCREEN);
    EXPECT_TRUE(d.tap(&ScreenKeys::enter).applyDisplay);
    EXPECT_TRUE(d.screen.fullscreen());
    d.select(OPTIONS_SOUND);
    fx = d.tap(&ScreenKeys::left);
    EXPECT_TRUE(fx.applySound && fx.saveSettings);
    EXPECT_FALSE(d.screen.settings().soundOn);
    d.select(OPTIONS_VOLUME);
    EXPECT_TRUE(d.tap(&ScreenKeys::left).applySound);
    EXPECT_EQ(d.screen.value(OPTIONS_VOLUME), "90%");
    for (int i = 0; i < 12; ++i)
        d.tap(&ScreenKeys::left);
    EXPECT_EQ(d.screen.settings().effectsVolume, 0);
    EXPECT_FALSE(d.tap(&ScreenKeys::left).saveSettings); // already at 0
    d.select(OPTIONS_COLOURS);
    fx = d.tap(&ScreenKeys::right);
    EXPECT_TRUE(fx.applyColours && fx.saveSettings);
    EXPECT_EQ(d.screen.value(OPTIONS_COLOURS), "colour-safe");
}

// The meeting service's and the ladder's addresses: each row types into its
// own setting and leaves the other alone.
TEST(OptionsScreen, ServiceAddressesTypedKeptOrCancelled) {
    const struct {
        int row;
        std::string UserSettings::*setting, UserSettings::*other;
    } rows[] = {
        {OPTIONS_MEETING, &UserSettings::meetingService, &UserSettings::ladderServer},
        {OPTIONS_LADDER, &UserSettings::ladderServer, &UserSettings::meetingService},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        UserSettings s;
        s.*r.setting = "old.example";
        s.*r.other = "other.example";
        Driver d(OptionsDisplay(), s);
        d.select(r.row);
        EXPECT_EQ(d.screen.value(r.row), "old.example");
        d.tap(&ScreenKeys::enter);
        ASSERT_EQ(d.screen.waiting(), OptionsWait::Address);
        EXPECT_EQ(fieldText(d.screen.addressField()), "old.example");
        auto type = [&](std::initializer_list<int> entries) {
            OptionsInput in;
            for (int e : entries)
                in.typed[in.typedCount++] = e;
            return d.screen.pass(in);
        };
        // Backspace eleven times, then "m.net:9", a tab (refused), ENTER.
        for (int i = 0; i < 11; ++i)
            type({ENTRY_SCAN_BACKSPACE << 8 | 8});
        type({'m', '.', 'n', 'e', 't', ':', '9', '\t'});
        EXPECT_EQ(fieldText(d.screen.addressField()), "m.net:9");
        OptionsEffects fx = type({KEY_ENTER << 8 | '\r'});
        EXPECT_TRUE(fx.saveSettings);
        EXPECT_EQ(d.screen.settings().*r.setting, "m.net:9");
        EXPECT_EQ(d.screen.settings().*r.other, "other.example");
        d.idle(); // ENTER released: the list does not open the field again
        EXPECT_EQ(d.screen.waiting(), OptionsWait::Nothing);
        // ESC leaves it as it was.
        d.tap(&ScreenKeys::enter);
        type({'x', KEYCODE_ESC << 8 | 27});
        EXPECT_EQ(d.screen.settings().*r.setting, "m.net:9");
        EXPECT_EQ(d.screen.waiting(), OptionsWait::Nothing);
        // An emptied field: no such service.
        d.tap(&ScreenKeys::enter);
        for (int i = 0; i < 8; ++i) // from the cursor after the text
            type({ENTRY_SCAN_BACKSPACE << 8 | 8});
        EXPECT_TRUE(type({KEY_ENTER << 8 | '\r'}).saveSettings);
        EXPECT_EQ(d.screen.settings().*r.setting, "");
        EXPECT_EQ(d.screen.value(r.row), "(none)");
    }
}

// Whether spectators may watch this computer's matches: on by default, turned
// off and on again from its row and saved each time.
TEST(OptionsScreen, SpectatorsAllowedOrNot) {
    Driver d;
    d.select(OPTIONS_WATCHABLE);
    EXPECT_EQ(d.screen.value(OPTIONS_WATCHABLE), "on");
    OptionsEffects fx = d.tap(&ScreenKeys::right);
    EXPECT_TRUE(fx.saveSettings && fx.draw);
    EXPECT_FALSE(d.screen.settings().watchable);
    EXPECT_EQ(d.screen.value(OPTIONS_WATCHABLE), "off");
    EXPECT_TRUE(d.tap(&ScreenKeys::enter).saveSettings);
    EXPECT_TRUE(d.screen.settings().watchable);
}

// The Language row steps from the desktop's language through every language
// shipped and round again, each step to be spoken at once and saved; while it
// follows the desktop it names the desktop's language.
TEST(OptionsScreen, LanguageStepsThroughTheDesktopsAndEveryShippedOne) {
    Driver d;
    d.screen.setDesktopLanguage("de");
    d.select(OPTIONS_LANGUAGE);
    EXPECT_EQ(d.screen.label(OPTIONS_LANGUAGE), "Language");
    EXPECT_EQ(d.screen.value(OPTIONS_LANGUAGE), "as the desktop: Deutsch");
    std::vector<std::string> seen;
    for (int i = 0; i < LANGUAGE_COUNT; ++i) {
        const OptionsEffects fx = d.tap(&ScreenKeys::right);
        EXPECT_TRUE(fx.applyLanguage && fx.saveSettings && fx.draw);
        seen.push_back(d.screen.settings().language);
        EXPECT_EQ(d.screen.value(OPTIONS_LANGUAGE), LANGUAGES[i].name);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"en", "de", "es", "fr", "pl", "pt_BR"}));
    d.tap(&ScreenKeys::right);
    EXPECT_EQ(d.screen.settings().language, LANGUAGE_OF_DESKTOP);
    d.tap(&ScreenKeys::left);
    EXPECT_EQ(d.screen.settings().language, "pt_BR");
    d.tap(&ScreenKeys::enter); // ENTER steps on, as on the other settings' rows
    EXPECT_EQ(d.screen.settings().language, LANGUAGE_OF_DESKTOP);
    // A code the game no longer ships reads as the desktop's language.
    UserSettings old;
    old.language = "xx";
    Driver e(OptionsDisplay(), old);
    EXPECT_EQ(e.screen.value(OPTIONS_LANGUAGE), "as the desktop: English");
}

TEST(OptionsScreen, BackAndEscLeave) {
    Driver d;
    EXPECT_TRUE(d.tap(&ScreenKeys::esc).leave);
    Driver e;
    e.select(OPTIONS_BACK);
    EXPECT_TRUE(e.tap(&ScreenKeys::enter).leave);
}

// Every text the screen draws fits where it is drawn: each label in its
// column, and each message the screen can say (every key pressed for every
// action of either tank, the hints while waiting) on the message line.
void everyLabelAndMessageFits() {
    auto fits = [](const std::string& text, int chars) {
        EXPECT_LE(glyphCount(text), chars) << text;
    };
    Driver main;
    main.pad = true;
    main.idle();
    for (int row = 0; row < main.screen.rowCount(); ++row)
        fits(main.screen.label(row), OptionsScreen::LABEL_CHARS);
    for (int row : {OPTIONS_GREEN_KEYS, OPTIONS_RED_KEYS, OPTIONS_PAD}) {
        Driver d;
        d.pad = true;
        d.select(row);
        d.tap(&ScreenKeys::enter);
        fits(d.screen.message(), OptionsScreen::MESSAGE_CHARS);
        for (int action = 0; action <= ACTION_COUNT; ++action)
            fits(d.screen.label(action), OptionsScreen::LABEL_CHARS);
        for (int action = 0; action < ACTION_COUNT; ++action) {
            d.select(action);
            d.tap(&ScreenKeys::right); // waiting for an added key or input
            fits(d.screen.message(), OptionsScreen::MESSAGE_CHARS);
            d.press(KEYCODE_ESC);
            if (row == OPTIONS_PAD)
                continue;
            for (int code = 1; code < KEY_CODE_COUNT; ++code) {
                Driver k;
                k.select(row);
                k.tap(&ScreenKeys::enter);
                k.select(action);
                k.tap(&ScreenKeys::enter);
                k.press(code);
                fits(k.screen.message(), OptionsScreen::MESSAGE_CHARS);
            }
        }
    }
}

// In every language the game ships (its own catalogues), counted in letters.
TEST(OptionsScreen, EveryLabelAndMessageFitsItsPlace) {
    for (const LanguageInfo& language : LANGUAGES) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(speakLanguage(language.code, FERROVOX_LOCALE_DIR, nullptr));
        everyLabelAndMessageFits();
    }
    speakLanguage(ENGLISH, FERROVOX_LOCALE_DIR, nullptr);
}

// The red tank's keys are listed in the player's language: the keypad's
// keys and the named ones by the catalogue's names, letters as they are; in
// every language each key keeps a name of its own (the two backslash keys
// are one to a player), short enough that two fit the value column (44
// characters, with the comma between).
TEST(OptionsScreen, KeysAreNamedInThePlayersLanguage) {
    constexpr int KEY_NAME_CHARS = 21;
    struct Case {
        const char* language;
        const char* gunLeft; // 7 on the keypad and U
        const char* left;    // the left arrow
    } cases[] = {
        {ENGLISH, "Keypad 7, U", "Left arrow"},
        {"de", "Num 7, U", "Pfeil links"},
        {"es", "Num 7, U", "Flecha izquierda"},
        {"fr", "Num 7, U", "Flèche gauche"},
        {"pl", "7 (klaw. num.), U", "Strzałka w lewo"},
        {"pt_BR", "Num 7, U", "Seta para a esquerda"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ASSERT_TRUE(speakLanguage(c.language, FERROVOX_LOCALE_DIR, nullptr));
        Driver d;
        d.select(OPTIONS_RED_KEYS);
        d.tap(&ScreenKeys::enter);
        ASSERT_EQ(d.screen.page(), OptionsPage::RedKeys);
        EXPECT_EQ(d.screen.value(ACTION_GUN_LEFT), c.gunLeft);
        EXPECT_EQ(readableKeyName(KEYCODE_LEFT), c.left);
        for (int a = 1; a < KEY_CODE_COUNT; ++a) {
            const std::string name = readableKeyName(a);
            EXPECT_LE(glyphCount(name), KEY_NAME_CHARS) << name;
            for (int b = a + 1; b < KEY_CODE_COUNT; ++b) {
                const bool backslashes = std::string(keyName(a)).find("BACKSLASH") == 0 &&
                                         std::string(keyName(b)).find("BACKSLASH") == 0;
                if (!backslashes) {
                    EXPECT_NE(name, readableKeyName(b)) << keyName(a) << " and " << keyName(b);
                }
            }
        }
    }
    speakLanguage(ENGLISH, FERROVOX_LOCALE_DIR, nullptr);
}

} // namespace
