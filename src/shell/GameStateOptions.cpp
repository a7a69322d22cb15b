// The Options screen: the players' keys and pad inputs, the window, sound,
// the tanks' colours and the meeting service's address. OptionsScreen
// decides; this file samples the keys (and the key or pad input that went
// down, for the one being set), draws, and applies and saves what it says.
#include "config/UserSettings.h"
#include "core/AtomicFile.h"
#include "core/Translate.h"
#include "options/OptionsScreen.h"
#include "screens/ScreenLayout.h"
#include "shell/GameState.h"
#include "shell/Platform.h"
#include "shell/Screens.h"

#include <allegro.h>

namespace {

// A stick counts as pushed one way beyond half of its travel.
constexpr int STICK_PUSH = 64;

UserSettings settingsNow() {
    UserSettings s;
    readSettingsFile(settingsFileIn(""), s, nullptr);
    return s;
}

// The inputs of a pad that are down: its buttons and its sticks' pushes.
void padInputsDown(const PadSnapshot& pad, bool buttons[PAD_BUTTONS], bool pushes[PAD_STICKS][4]) {
    for (int i = 0; i < PAD_BUTTONS; ++i)
        buttons[i] = pad.present && pad.button[i];
    for (int i = 0; i < PAD_STICKS; ++i) {
        pushes[i][0] = pad.present && pad.x[i] < -STICK_PUSH;
        pushes[i][1] = pad.present && pad.x[i] > STICK_PUSH;
        pushes[i][2] = pad.present && pad.y[i] < -STICK_PUSH;
        pushes[i][3] = pad.present && pad.y[i] > STICK_PUSH;
    }
}

constexpr PadInputKind pushKinds[4] = {PAD_STICK_LEFT, PAD_STICK_RIGHT, PAD_STICK_UP,
                                       PAD_STICK_DOWN};

class OptionsShellScreen : public Screen {
  public:
    explicit OptionsShellScreen(GameState& game)
        : game_(game), options_(game.controls, settingsNow(), game.platform().displayModes()) {}

    bool open(const ScreenKeys& keys) override {
        // Keys and pad inputs down as the screen opens are not new ones.
        game_.platform().keyState(keysBefore_);
        samplePadInputs(padBefore_, pushBefore_);
        game_.platform().typedKeys().clear();
        OptionsInput in;
        in.keys = keys;
        in.padPresent = padPresent_;
        options_.pass(in);
        draw();
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        OptionsInput in;
        in.keys = keys;
        KeyState now;
        game_.platform().keyState(now);
        for (int code = 1; code < KEY_CODE_COUNT && in.newKey == 0; ++code)
            if (now.down[code] && !keysBefore_.down[code])
                in.newKey = code;
        keysBefore_ = now;

        bool buttons[PAD_BUTTONS];
        bool pushes[PAD_STICKS][4];
        samplePadInputs(buttons, pushes);
        in.padPresent = padPresent_;
        for (int i = 0; i < PAD_BUTTONS && !in.hasPadInput; ++i)
            if (buttons[i] && !padBefore_[i]) {
                in.hasPadInput = true;
                in.padInput = PadInput{PAD_BUTTON, static_cast<std::uint8_t>(i)};
            }
        for (int i = 0; i < PAD_STICKS && !in.hasPadInput; ++i)
            for (int way = 0; way < 4 && !in.hasPadInput; ++way)
                if (pushes[i][way] && !pushBefore_[i][way]) {
                    in.hasPadInput = true;
                    in.padInput = PadInput{pushKinds[way], static_cast<std::uint8_t>(i)};
                }
        std::copy(buttons, buttons + PAD_BUTTONS, padBefore_);
        std::copy(&pushes[0][0], &pushes[0][0] + PAD_STICKS * 4, &pushBefore_[0][0]);

        KeyBuffer& typed = game_.platform().typedKeys();
        if (options_.waiting() == OptionsWait::Address) {
            while (in.typedCount < 16 && typed.keyWaiting())
                in.typed[in.typedCount++] = typed.readKey();
        } else {
            typed.clear();
        }

        const OptionsEffects fx = options_.pass(in);
        apply(fx);
        if (fx.leave)
            return ScreenStep::close();
        if (fx.draw || fx.applyDisplay || fx.applyColours)
            draw();
        return ScreenStep::stay();
    }

  private:
    void samplePadInputs(bool buttons[PAD_BUTTONS], bool pushes[PAD_STICKS][4]) {
        PadSnapshot pads[2];
        game_.platform().pads(pads);
        padPresent_ = pads[0].present || pads[1].present;
        bool b2[PAD_BUTTONS];
        bool p2[PAD_STICKS][4];
        padInputsDown(pads[0], buttons, pushes);
        padInputsDown(pads[1], b2, p2);
        for (int i = 0; i < PAD_BUTTONS; ++i)
            buttons[i] = buttons[i] || b2[i];
        for (int i = 0; i < PAD_STICKS; ++i)
            for (int way = 0; way < 4; ++way)
                pushes[i][way] = pushes[i][way] || p2[i][way];
    }

    void apply(const OptionsEffects& fx) {
        const UserSettings& chosen = options_.settings();
        if (fx.saveControls) {
            game_.controls = options_.bindings();
            AtomicWriteFailure failure;
            if (!writeFileAtomically(game_.controlsFileName, bindingsText(game_.controls),
                                     &failure))
                game_.log(LOG_ERROR,
                          game_.controlsFileName + " cannot be written: " + failure.reason);
        }
        if (fx.applyDisplay)
            game_.platform().chooseDisplay(options_.windowWidth(), options_.fullscreen());
        if (fx.applySound)
            game_.platform().setSoundVolume(chosen.soundOn ? chosen.effectsVolume : 0);
        if (fx.applyColours)
            game_.resources().loadTankImages(game_.dataFolder,
                                             chosen.tankColours == TankColours::ColourSafe,
                                             game_.logger.get());
        if (fx.saveSettings) {
            // Read, change and write back: the window's width is the
            // display's to keep, and keys this screen does not show survive.
            UserSettings file = settingsNow();
            file.soundOn = chosen.soundOn;
            file.effectsVolume = chosen.effectsVolume;
            file.tankColours = chosen.tankColours;
            file.meetingService = chosen.meetingService;
            if (!writeSettingsFile(settingsFileIn(""), file))
                game_.log(LOG_ERROR, settingsFileIn("") + " cannot be written");
        }
    }

    void draw();

    GameState& game_;
    OptionsScreen options_;
    KeyState keysBefore_;
    bool padBefore_[PAD_BUTTONS] = {};
    bool pushBefore_[PAD_STICKS][4] = {};
    bool padPresent_ = false;
};

void OptionsShellScreen::draw() {
    using L = OptionsLayout;
    Canvas& canvas = game_.canvas();
    BITMAP* to = canvas.bitmap();
    if (!to)
        return;
    const Palette& c = game_.palette();
    game_.drawBackdrop();
    canvas.box(L::BOX, c.white, c.grey);
    const char* title = options_.page() == OptionsPage::GreenKeys   ? L::GREEN_KEYS_TITLE
                        : options_.page() == OptionsPage::RedKeys   ? L::RED_KEYS_TITLE
                        : options_.page() == OptionsPage::PadInputs ? L::PAD_TITLE
                                                                    : L::TITLE;
    canvas.write(L::TITLE_PLACE, tr(title), c.yellow, c.none);
    int y = L::FIRST_ROW_Y;
    for (int row = 0; row < options_.rowCount(); ++row) {
        if (options_.page() == OptionsPage::Main && row == OPTIONS_PAD && !options_.padRowShown())
            continue;
        const int colour = row == options_.selection() ? c.yellow : c.black;
        canvas.write(L::label(y), options_.label(row), colour, c.none);
        std::string value = options_.value(row);
        if (options_.page() == OptionsPage::Main && row == OPTIONS_MEETING &&
            options_.waiting() == OptionsWait::Address) {
            value = options_.addressField();
            const int cursorX = L::value(y).x + GLYPH_SIZE * options_.addressCursor();
            rectfill(to, cursorX, y + 8, cursorX + 7, y + 9, c.white);
        }
        canvas.write(L::value(y), shortenText(value, L::VALUE_CHARS), colour, c.none);
        y += L::ROW_STEP;
    }
    if (!options_.message().empty())
        canvas.write(L::MESSAGE, options_.message(), c.white, c.none);
    canvas.footer(tr(L::HINT1), tr(L::HINT2));
    canvas.present();
}

} // namespace

std::unique_ptr<Screen> optionsScreen(GameState& game) {
    return std::make_unique<OptionsShellScreen>(game);
}
