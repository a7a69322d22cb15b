#include "options/OptionsScreen.h"

#include "core/FieldEdit.h"

namespace {

const char* const tankNames[2] = {"green", "red"};

const char* const actionLabels[ACTION_COUNT] = {
    "Turn gun left", "Turn gun right", "Turn hull left", "Turn hull right", "Drive lever", "Fire",
};

const char* const mainLabels[OPTIONS_ROW_COUNT] = {
    "Green tank's keys",
    "Red tank's keys",
    "Gamepad buttons",
    "Restore the default keys",
    "Window size",
    "Full screen",
    "Sound",
    "Effects volume",
    "Music",
    "Music volume",
    "Tank colours",
    "Meeting service",
    "Back",
};

constexpr int VOLUME_STEP = 10;

bool hasKey(const KeyList& list, int code) {
    for (int i = 0; i < list.count; ++i)
        if (list.code[i] == code)
            return true;
    return false;
}

bool sameInput(PadInput a, PadInput b) {
    return a.kind == b.kind && a.index == b.index;
}

std::string keysText(const KeyList& list) {
    if (list.count == 0)
        return "(none)";
    std::string text;
    for (int i = 0; i < list.count; ++i) {
        const char* name = keyName(list.code[i]);
        text += (i ? " " : "") + std::string(name ? name : "?");
    }
    return text;
}

std::string padText(const PadList& list) {
    if (list.count == 0)
        return "(none)";
    std::string text;
    for (int i = 0; i < list.count; ++i)
        text += (i ? " " : "") + padInputName(list.input[i]);
    return text;
}

constexpr bool ScreenKeys::*allKeys[] = {
    &ScreenKeys::esc,  &ScreenKeys::enter, &ScreenKeys::up,   &ScreenKeys::down,
    &ScreenKeys::left, &ScreenKeys::right, &ScreenKeys::pgUp, &ScreenKeys::pgDn,
    &ScreenKeys::home, &ScreenKeys::end,   &ScreenKeys::del,  &ScreenKeys::space,
};

std::string widthText(int width) {
    return std::to_string(width) + "x" + std::to_string(width * GAME_PICTURE_H / GAME_PICTURE_W);
}

} // namespace

OptionsScreen::OptionsScreen(const ControlBindings& bindings, const UserSettings& settings,
                             const OptionsDisplay& display)
    : bindings_(bindings), settings_(settings), display_(display) {
    if (display_.widthCount < 1) {
        display_.widths[0] = GAME_PICTURE_W;
        display_.widthCount = 1;
    }
}

int OptionsScreen::rowCount() const {
    return page_ == OptionsPage::Main ? OPTIONS_ROW_COUNT : ACTION_COUNT + 1;
}

std::string OptionsScreen::label(int row) const {
    if (page_ != OptionsPage::Main)
        return row < ACTION_COUNT ? actionLabels[row] : "Back";
    return row >= 0 && row < OPTIONS_ROW_COUNT ? mainLabels[row] : "";
}

std::string OptionsScreen::value(int row) const {
    if (page_ == OptionsPage::PadInputs)
        return row < ACTION_COUNT ? padText(bindings_.pad[row]) : "";
    if (page_ != OptionsPage::Main)
        return row < ACTION_COUNT ? keysText(bindings_.keys[tank()][row]) : "";
    switch (row) {
    case OPTIONS_WINDOW:
        return display_.fullscreen ? widthText(display_.width) + " (in a window)"
                                   : widthText(display_.width);
    case OPTIONS_FULLSCREEN:
        return display_.fullscreen ? "on" : "off";
    case OPTIONS_SOUND:
        return settings_.soundOn ? "on" : "off";
    case OPTIONS_VOLUME:
        return std::to_string(settings_.effectsVolume) + "%";
    case OPTIONS_MUSIC:
        return settings_.musicOn ? "on" : "off";
    case OPTIONS_MUSIC_VOLUME:
        return std::to_string(settings_.musicVolume) + "%";
    case OPTIONS_COLOURS:
        return settings_.tankColours == TankColours::ColourSafe ? "colour-safe" : "standard";
    case OPTIONS_MEETING:
        return settings_.meetingService.empty() ? "(none)" : settings_.meetingService;
    default:
        return "";
    }
}

void OptionsScreen::moveSelection(int step) {
    const int n = rowCount();
    do {
        selection_ = (selection_ + step + n) % n;
    } while (page_ == OptionsPage::Main && selection_ == OPTIONS_PAD && !padPresent_);
}

void OptionsScreen::stopWaiting(const ScreenKeys& down) {
    wait_ = OptionsWait::Nothing;
    keys_.reset();
    held_ = down;
}

OptionsEffects OptionsScreen::pass(const OptionsInput& in) {
    ScreenKeys keys = in.keys;
    for (const auto k : allKeys) {
        if (!(in.keys.*k))
            held_.*k = false;
        if (held_.*k)
            keys.*k = false;
    }
    sampled_ = in.keys;
    keys_.sample(keys);
    const bool wasPad = padPresent_;
    padPresent_ = in.padPresent;
    OptionsEffects fx;
    if (wasPad != padPresent_) {
        fx.draw = true;
        if (!padPresent_ && page_ == OptionsPage::PadInputs) {
            page_ = OptionsPage::Main;
            wait_ = OptionsWait::Nothing;
            selection_ = mainSelection_;
        }
        if (!padPresent_ && page_ == OptionsPage::Main && selection_ == OPTIONS_PAD)
            selection_ = OPTIONS_DEFAULT_KEYS;
    }
    OptionsEffects more;
    if (wait_ != OptionsWait::Nothing)
        more = waitPass(in);
    else if (page_ == OptionsPage::Main)
        more = mainPass(in);
    else
        more = keysPass(in);
    more.draw = more.draw || fx.draw;
    return more;
}

OptionsEffects OptionsScreen::mainPass(const OptionsInput&) {
    OptionsEffects fx;
    if (keys_.pressed(&ScreenKeys::up)) {
        moveSelection(-1);
        fx.draw = true;
    }
    if (keys_.pressed(&ScreenKeys::down)) {
        moveSelection(+1);
        fx.draw = true;
    }
    if (keys_.pressed(&ScreenKeys::left))
        change(selection_, -1, fx);
    if (keys_.pressed(&ScreenKeys::right))
        change(selection_, +1, fx);
    if (keys_.released(&ScreenKeys::enter)) {
        fx.draw = true;
        message_.clear();
        switch (selection_) {
        case OPTIONS_GREEN_KEYS:
        case OPTIONS_RED_KEYS:
        case OPTIONS_PAD:
            mainSelection_ = selection_;
            page_ = selection_ == OPTIONS_GREEN_KEYS ? OptionsPage::GreenKeys
                    : selection_ == OPTIONS_RED_KEYS ? OptionsPage::RedKeys
                                                     : OptionsPage::PadInputs;
            selection_ = 0;
            message_ = page_ == OptionsPage::PadInputs
                           ? "ENTER: set the button, RIGHT: add one, DEL: clear"
                           : "ENTER: set the key, RIGHT: add one, DEL: clear";
            break;
        case OPTIONS_DEFAULT_KEYS:
            bindings_ = defaultBindings();
            fx.saveControls = true;
            message_ = "The default keys are back.";
            break;
        case OPTIONS_MEETING:
            wait_ = OptionsWait::Address;
            addressField_ = settings_.meetingService.substr(0, ADDRESS_FIELD);
            addressCursor_ = static_cast<int>(addressField_.size());
            addressField_.resize(ADDRESS_FIELD, ' ');
            if (addressCursor_ >= ADDRESS_FIELD)
                addressCursor_ = ADDRESS_FIELD - 1;
            message_ = "Type the address (HOST or HOST:PORT), ENTER keeps it, ESC cancels.";
            break;
        case OPTIONS_BACK:
            fx.leave = true;
            break;
        default:
            change(selection_, +1, fx);
            break;
        }
        keys_.countAsUpBefore(&ScreenKeys::enter);
    }
    if (keys_.released(&ScreenKeys::esc))
        fx.leave = true;
    return fx;
}

void OptionsScreen::change(int row, int step, OptionsEffects& fx) {
    switch (row) {
    case OPTIONS_WINDOW: {
        int at = 0;
        for (int i = 0; i < display_.widthCount; ++i)
            if (display_.widths[i] == display_.width)
                at = i;
        at = (at + step + display_.widthCount) % display_.widthCount;
        display_.width = display_.widths[at];
        display_.fullscreen = false; // a size is a window's
        settings_.windowWidth = display_.width;
        fx.applyDisplay = fx.saveSettings = true;
        break;
    }
    case OPTIONS_FULLSCREEN:
        display_.fullscreen = !display_.fullscreen;
        fx.applyDisplay = fx.saveSettings = true;
        break;
    case OPTIONS_SOUND:
        settings_.soundOn = !settings_.soundOn;
        fx.applySound = fx.saveSettings = true;
        break;
    case OPTIONS_VOLUME: {
        int v = settings_.effectsVolume + step * VOLUME_STEP;
        v = v < 0 ? 0 : v > 100 ? 100 : v;
        if (v == settings_.effectsVolume)
            return;
        settings_.effectsVolume = v;
        fx.applySound = fx.saveSettings = fx.volumeChanged = true;
        break;
    }
    case OPTIONS_MUSIC:
        settings_.musicOn = !settings_.musicOn;
        fx.applyMusic = fx.saveSettings = true;
        break;
    case OPTIONS_MUSIC_VOLUME: {
        int v = settings_.musicVolume + step * VOLUME_STEP;
        v = v < 0 ? 0 : v > 100 ? 100 : v;
        if (v == settings_.musicVolume)
            return;
        settings_.musicVolume = v;
        fx.applyMusic = fx.saveSettings = true;
        break;
    }
    case OPTIONS_COLOURS:
        settings_.tankColours = settings_.tankColours == TankColours::Standard
                                    ? TankColours::ColourSafe
                                    : TankColours::Standard;
        fx.applyColours = fx.saveSettings = true;
        break;
    default:
        return;
    }
    fx.draw = true;
    message_.clear();
}

OptionsEffects OptionsScreen::keysPass(const OptionsInput&) {
    OptionsEffects fx;
    if (keys_.pressed(&ScreenKeys::up)) {
        moveSelection(-1);
        fx.draw = true;
    }
    if (keys_.pressed(&ScreenKeys::down)) {
        moveSelection(+1);
        fx.draw = true;
    }
    const bool onAction = selection_ < ACTION_COUNT;
    const bool pad = page_ == OptionsPage::PadInputs;
    const char* what = pad ? "button or stick" : "key";
    auto startWaiting = [&](bool add) {
        wait_ = pad ? OptionsWait::PadInput : add ? OptionsWait::AddedKey : OptionsWait::Key;
        addingPad_ = add;
        message_ = std::string("Press the ") + (add ? "added " : "new ") + what + " for " +
                   (pad ? "the pads'" : std::string(tankNames[tank()]) + "'s") + " " +
                   actionLabels[selection_] + " (ESC cancels).";
        fx.draw = true;
    };
    if (onAction && keys_.pressed(&ScreenKeys::right))
        startWaiting(true);
    if (onAction && keys_.released(&ScreenKeys::del)) {
        if (pad)
            bindings_.pad[selection_].count = 0;
        else
            bindings_.keys[tank()][selection_].count = 0;
        message_ = std::string(actionLabels[selection_]) + " has no " + what + " now.";
        fx.draw = fx.saveControls = true;
    }
    if (keys_.released(&ScreenKeys::enter)) {
        keys_.countAsUpBefore(&ScreenKeys::enter);
        if (onAction) {
            startWaiting(false);
        } else {
            page_ = OptionsPage::Main;
            selection_ = mainSelection_;
            message_.clear();
            fx.draw = true;
        }
    }
    if (wait_ == OptionsWait::Nothing && keys_.released(&ScreenKeys::esc)) {
        page_ = OptionsPage::Main;
        selection_ = mainSelection_;
        message_.clear();
        fx.draw = true;
    }
    return fx;
}

OptionsEffects OptionsScreen::waitPass(const OptionsInput& in) {
    OptionsEffects fx;
    if (wait_ == OptionsWait::Address) {
        for (int i = 0; i < in.typedCount && i < 16; ++i) {
            const int entry = in.typed[i];
            const int scan = entry >> 8;
            const int ch = entry & 0xFF;
            if (scan == KEYCODE_ESC || ch == 27) {
                stopWaiting(sampled_);
                message_.clear();
                fx.draw = true;
                return fx;
            }
            if (ch == '\r' || ch == '\n') {
                const std::string text = fieldText(addressField_);
                std::size_t start = text.find_first_not_of(' ');
                const std::string address = start == std::string::npos ? "" : text.substr(start);
                bool plain = address.find(' ') == std::string::npos;
                if (!plain) {
                    message_ = "An address has no spaces.";
                    fx.draw = true;
                    continue;
                }
                stopWaiting(sampled_);
                settings_.meetingService = address;
                message_.clear();
                fx.draw = fx.saveSettings = true;
                return fx;
            }
            // Printable characters only: an address never holds others.
            if (ch != 0 && (ch < ' ' || ch > '~') && ch != 8)
                continue;
            editField(addressField_, addressCursor_, entry);
            fx.draw = true;
        }
        return fx;
    }
    // Waiting for a key or a pad input: ESC (going down) cancels.
    if (in.newKey == KEYCODE_ESC || keys_.pressed(&ScreenKeys::esc)) {
        stopWaiting(sampled_);
        message_ = "Nothing changed.";
        fx.draw = true;
        return fx;
    }
    if (wait_ == OptionsWait::PadInput) {
        if (in.hasPadInput)
            setPadInput(in.padInput, fx);
        return fx;
    }
    if (in.newKey > 0 && in.newKey < KEY_CODE_COUNT)
        setKey(in.newKey, wait_ == OptionsWait::AddedKey, fx);
    return fx;
}

void OptionsScreen::setKey(int code, bool add, OptionsEffects& fx) {
    const int me = tank();
    const int other = 1 - me;
    const char* name = keyName(code);
    const std::string keyText = name ? name : "?";
    fx.draw = true;
    if (const char* use = reservedKeyUse(code)) {
        message_ = keyText + " " + use + ": press another key (ESC cancels).";
        return;
    }
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (hasKey(bindings_.keys[other][a], code)) {
            message_ = keyText + " is a key of the " + tankNames[other] + " tank (" +
                       actionLabels[a] + "): press another key (ESC cancels).";
            return;
        }
    KeyList& list = bindings_.keys[me][selection_];
    if (add && list.count == MAX_BOUND && !hasKey(list, code)) {
        message_ = "At most " + std::to_string(MAX_BOUND) + " keys per action.";
        stopWaiting(sampled_);
        return;
    }
    if (!add)
        list.count = 0;
    if (!hasKey(list, code))
        list.code[list.count++] = static_cast<std::uint8_t>(code);
    message_ = keyText + " set.";
    stopWaiting(sampled_);
    fx.saveControls = true;
}

void OptionsScreen::setPadInput(PadInput input, OptionsEffects& fx) {
    fx.draw = true;
    PadList& list = bindings_.pad[selection_];
    if (addingPad_ && list.count == MAX_BOUND) {
        message_ = "At most " + std::to_string(MAX_BOUND) + " inputs per action.";
        stopWaiting(sampled_);
        return;
    }
    if (!addingPad_)
        list.count = 0;
    bool there = false;
    for (int i = 0; i < list.count; ++i)
        there = there || sameInput(list.input[i], input);
    if (!there)
        list.input[list.count++] = input;
    message_ = padInputName(input) + " set.";
    stopWaiting(sampled_);
    fx.saveControls = true;
}
