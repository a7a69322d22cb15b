// The Options screen: the players' keys and pad inputs, the window, sound,
// the tanks' colours, the meeting service's address and the language. OptionsScreen
// decides and NewInputs finds the key or pad input that went down for the one
// being set; this file samples the keys and pads, draws, and applies and
// saves what it says.
#include "config/UserSettings.h"
#include "core/AtomicFile.h"
#include "core/Language.h"
#include "core/Translate.h"
#include "options/NewInputs.h"
#include "options/OptionsScreen.h"
#include "screens/ScreenLayout.h"
#include "shell/GameState.h"
#include "shell/Platform.h"
#include "shell/Screens.h"

#include <allegro.h>

namespace {

// Each pass samples the input, hands it to OptionsScreen, applies the effects it returns and then
// redraws if needed. The game's own bindings and settings change only in apply(), and only for the
// effects that are set.
class OptionsPainter : public Screen {
  public:
    explicit OptionsPainter(GameState& game)
        : game_(game),
          options_(game.bindings(), game.settings().get(), game.platform().displayModes()),
          inputs_(game.bindings()) {
        options_.setDesktopLanguage(environmentLanguage(readLanguageEnvironment()));
    }

    bool open(const ScreenKeys& keys) override {
        // Keys and pad inputs down as the screen opens are not new ones.
        KeyState down;
        PadSnapshot pads[2];
        game_.platform().keyState(down);
        game_.platform().pads(pads);
        inputs_.start(down, pads);
        // Characters typed before the screen opened are dropped, so they can't turn up later in
        // the address field.
        game_.platform().typedKeys().clear();
        OptionsInput in;
        in.keys = keys;
        in.padPresent = pads[0].present || pads[1].present;
        // This first pass gives the logic its starting keys and whether either pad is there. Its
        // effects are ignored, and the drawing below happens regardless.
        options_.pass(in);
        draw();
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        OptionsInput in;
        in.keys = keys;
        KeyState down;
        PadSnapshot pads[2];
        game_.platform().keyState(down);
        game_.platform().pads(pads);
        // Compares with the state start() was given in open(), and puts what is newly down into
        // the same input that carries the menu keys.
        inputs_.sample(down, pads, in);

        KeyBuffer& typed = game_.platform().typedKeys();
        if (options_.waiting() == OptionsWait::Address) {
            // At most 16 characters are taken in one pass, and the rest stay in the buffer. With
            // 20 waiting, 16 go in now and 4 in the next pass, if the address is still being
            // edited then.
            while (in.typedCount < 16 && typed.keyWaiting())
                in.typed[in.typedCount++] = typed.readKey();
        } else {
            // Outside address editing the buffer is emptied on every pass, so keys used to move
            // about the menu don't become text once editing starts.
            typed.clear();
        }

        const OptionsEffects fx = options_.pass(in);
        // Effects are applied before the leave check, so a change that comes with leaving is still
        // saved. They also come before drawing, so the redraw uses the new display, colours and
        // language.
        apply(fx);
        if (fx.leave)
            return ScreenStep::close();
        // A new display or new tank colours force a redraw even when the logic asked for none.
        if (fx.draw || fx.applyDisplay || fx.applyColours)
            draw();
        return ScreenStep::stay();
    }

  private:
    void apply(const OptionsEffects& fx) {
        const UserSettings& chosen = options_.settings();
        if (fx.saveControls) {
            // The game takes the new bindings before the file is written, so they hold for this
            // run even if the write fails; a failure is only logged.
            game_.bindings() = options_.bindings();
            AtomicWriteFailure failure;
            if (!writeFileAtomically(game_.bindingsFile(), bindingsText(game_.bindings()),
                                     &failure))
                game_.log(LOG_ERROR,
                          game_.bindingsFile() + " cannot be written: " + failure.reason);
        }
        if (fx.applyDisplay)
            game_.platform().chooseDisplay(options_.windowWidth(), options_.fullscreen());
        // Sound off is passed on as volume 0 while effectsVolume keeps its value, so turning sound
        // on again brings back the old level.
        if (fx.applySound)
            game_.platform().setSoundVolume(chosen.soundOn ? chosen.effectsVolume : 0);
        // The lever's clunk at the new volume, to judge it by.
        if (fx.volumeChanged && chosen.soundOn && game_.soundEnabled())
            game_.platform().sound().play(SFX_SWITCH, 255, 128, 1000, false);
        if (fx.applyColours)
            game_.resources().loadTankImages(
                game_.dataFolder(), chosen.tankColours == TankColours::ColourSafe, game_.logger());
        if (fx.applyLanguage) {
            // At once: this screen and every one after it speak the language.
            const std::string code = chooseLanguage(chosen.language, readLanguageEnvironment());
            std::string problem;
            if (!speakLanguage(code, &problem))
                game_.log(LOG_ERROR, "language " + code + ": " + problem);
        }
        if (fx.saveSettings) {
            // Only what this screen sets: the window's width is the display's
            // to keep.
            SettingsStore& store = game_.settings();
            // The chosen values are copied field by field into the store's settings. A setting
            // added to this screen must be added to this list too, or it is never saved.
            if (!store.change([&](UserSettings& s) {
                    s.soundOn = chosen.soundOn;
                    s.effectsVolume = chosen.effectsVolume;
                    s.musicOn = chosen.musicOn;
                    s.musicVolume = chosen.musicVolume;
                    s.tankColours = chosen.tankColours;
                    s.meetingService = chosen.meetingService;
                    s.ladderServer = chosen.ladderServer;
                    s.watchable = chosen.watchable;
                    s.language = chosen.language;
                }))
                game_.log(LOG_ERROR, store.path() + " cannot be written");
        }
        // The menu's theme on, off, or at its new volume, where it is.
        if (fx.applyMusic || fx.applySound)
            game_.playMusic(GameState::Music::Menu);
    }

    void draw();

    GameState& game_;
    OptionsScreen options_;
    NewInputs inputs_;
};

void OptionsPainter::draw() {
    using L = OptionsLayout;
    Canvas& canvas = game_.canvas();
    // The address cursor is drawn straight onto this bitmap, so without one the whole drawing is
    // skipped.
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
        // The row keeps its number while hidden, so selection and labels still match. The jump
        // also skips the step of y at the end of the loop, so the next row moves up and leaves no
        // gap.
        if (options_.page() == OptionsPage::Main && row == OPTIONS_PAD && !options_.padRowShown())
            continue;
        const int colour = row == options_.selection() ? c.yellow : c.lightGrey;
        canvas.write(L::label(y), options_.label(row), colour, c.none);
        std::string value = options_.value(row);
        // The page is checked as well because row numbers start from 0 on each page, so the same
        // number means another row elsewhere.
        if (options_.page() == OptionsPage::Main && row == OPTIONS_MEETING &&
            options_.waiting() == OptionsWait::Address) {
            value = options_.addressField();
            // The cursor is a bar under one character, 8 pixels wide and 2 high, since rectfill
            // includes both corners. At cursor position 3 it starts three glyph widths right of
            // the value's left edge.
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
    return std::make_unique<OptionsPainter>(game);
}
