/*
 * Turns each pass of sampled input into edits of its own copies of the bindings, settings and
 * display, and returns flags for what the caller must draw, save or apply. pass() masks the keys
 * still held from an ended wait, samples the rest into keys_, copes with a pad coming or going,
 * then runs one handler: waitPass() while something is awaited, otherwise mainPass() or keysPass()
 * by page. The handlers share selection_, which is a main row or an action depending on page_, so
 * page_ and selection_ must change together. Every wait that input ends goes through
 * stopWaiting().
 */
#include "options/OptionsScreen.h"

#include "core/FieldEdit.h"
#include "core/Language.h"
#include "core/Translate.h"

// The screen's words are made in the game's language as they are shown.
namespace {

const char* const actionLabels[ACTION_COUNT] = {
    N_("Turn gun left"),   N_("Turn gun right"), N_("Turn hull left"),
    N_("Turn hull right"), N_("Drive lever"),    N_("Fire"),
};

// Indexed by OptionsRow, so the order must follow that enum. The compiler rejects an entry too
// many, but one too few would leave a null pointer for the last row.
const char* const mainLabels[OPTIONS_ROW_COUNT] = {
    N_("Green tank's keys"),
    N_("Red tank's keys"),
    N_("Gamepad buttons"),
    N_("Restore the default keys"),
    N_("Window size"),
    N_("Full screen"),
    N_("Sound"),
    N_("Effects volume"),
    N_("Music"),
    N_("Music volume"),
    N_("Tank colours"),
    N_("Meeting service"),
    N_("Ladder"),
    N_("Others may watch my matches"),
    N_("Language"),
    N_("Back"),
};

const char* action(int a) {
    return tr(actionLabels[a]);
}

// The language's own name ("Deutsch"; English for a code not shipped).
const char* languageName(const std::string& code) {
    const int i = languageIndex(code);
    // The fallback takes entry 0, so English must stay first in LANGUAGES.
    return LANGUAGES[i >= 0 ? i : 0].name;
}

constexpr int VOLUME_STEP = 10;

bool hasKey(const KeyList& list, int code) {
    for (int i = 0; i < list.count; ++i)
        if (list.code[i] == code)
            return true;
    return false;
}

// A stick's directions differ in kind and the sticks differ in index, so one stick pushed left and
// the same stick pushed right are two different inputs.
bool sameInput(PadInput a, PadInput b) {
    return a.kind == b.kind && a.index == b.index;
}

std::string keysText(const KeyList& list) {
    if (list.count == 0)
        return tr("(none)");
    std::string text;
    for (int i = 0; i < list.count; ++i) {
        const std::string name = readableKeyName(list.code[i]);
        // A bound key without a readable name shows as "?", so the row still tells that something
        // is set.
        text += (i ? ", " : "") + (name.empty() ? std::string("?") : name);
    }
    return text;
}

std::string padText(const PadList& list) {
    if (list.count == 0)
        return tr("(none)");
    std::string text;
    for (int i = 0; i < list.count; ++i)
        text += (i ? " " : "") + padInputName(list.input[i]);
    return text;
}

// The keys pass() can hold back after a wait. One left out here would not be masked, and the press
// that ended the wait could act on the list as well.
constexpr bool ScreenKeys::*allKeys[] = {
    &ScreenKeys::esc,  &ScreenKeys::enter, &ScreenKeys::up,   &ScreenKeys::down,
    &ScreenKeys::left, &ScreenKeys::right, &ScreenKeys::pgUp, &ScreenKeys::pgDn,
    &ScreenKeys::home, &ScreenKeys::end,   &ScreenKeys::del,  &ScreenKeys::space,
};

// The height follows the game picture's proportions in whole pixels. Multiplying before dividing
// matters: were the picture 640 by 400, a width of 960 would give 600, while 960 / 640 taken first
// would round to 1 and give 400.
std::string widthText(int width) {
    return std::to_string(width) + "x" + std::to_string(width * GAME_PICTURE_H / GAME_PICTURE_W);
}

} // namespace

OptionsScreen::OptionsScreen(const ControlBindings& bindings, const UserSettings& settings,
                             const OptionsDisplay& display)
    : bindings_(bindings), settings_(settings), display_(display) {
    // change() takes a remainder by widthCount, so an empty list is replaced by the picture's own
    // width to keep the divisor at least 1.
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
        return row < ACTION_COUNT ? action(row) : tr("Back");
    return row >= 0 && row < OPTIONS_ROW_COUNT ? tr(mainLabels[row]) : "";
}

std::string OptionsScreen::value(int row) const {
    // The pad page has to be tested before the keys: tank() gives 0 for every page but RedKeys, so
    // the pad page would otherwise show the green tank's keys.
    if (page_ == OptionsPage::PadInputs)
        return row < ACTION_COUNT ? padText(bindings_.pad[row]) : "";
    if (page_ != OptionsPage::Main)
        return row < ACTION_COUNT ? keysText(bindings_.keys[tank()][row]) : "";
    switch (row) {
    case OPTIONS_WINDOW:
        // Translators: the window's size, kept for when full screen is off.
        return display_.fullscreen ? fillIn(tr("%s (in a window)"), {widthText(display_.width)})
                                   : widthText(display_.width);
    case OPTIONS_FULLSCREEN:
        return display_.fullscreen ? tr("on") : tr("off");
    case OPTIONS_SOUND:
        return settings_.soundOn ? tr("on") : tr("off");
    case OPTIONS_VOLUME:
        return std::to_string(settings_.effectsVolume) + "%";
    case OPTIONS_MUSIC:
        return settings_.musicOn ? tr("on") : tr("off");
    case OPTIONS_MUSIC_VOLUME:
        return std::to_string(settings_.musicVolume) + "%";
    case OPTIONS_COLOURS:
        return settings_.tankColours == TankColours::ColourSafe ? tr("colour-safe")
                                                                : tr("standard");
    case OPTIONS_MEETING:
        return settings_.meetingService.empty() ? tr("(none)") : settings_.meetingService;
    case OPTIONS_LADDER:
        return settings_.ladderServer.empty() ? tr("(none)") : settings_.ladderServer;
    case OPTIONS_WATCHABLE:
        return settings_.watchable ? tr("on") : tr("off");
    case OPTIONS_LANGUAGE:
        // Translators: the language the desktop asks for, in its own name
        // ("as the desktop: Deutsch").
        return languageIndex(settings_.language) >= 0
                   ? languageName(settings_.language)
                   : fillIn(tr("as the desktop: %s"), {languageName(desktopLanguage_)});
    default:
        return "";
    }
}

// Wraps at both ends; adding n keeps the dividend from going negative. On the main page's 16 rows,
// -1 from row 0 gives (0 - 1 + 16) % 16 = 15, the Back row. Without a pad the loop steps once more
// over its row, so +1 from row 1 lands on row 3.
void OptionsScreen::moveSelection(int step) {
    const int n = rowCount();
    do {
        selection_ = (selection_ + step + n) % n;
    } while (page_ == OptionsPage::Main && selection_ == OPTIONS_PAD && !padPresent_);
}

// Callers pass sampled_, the keys as they came in, and not the masked copy that keys_ saw: a key
// that was already being held back must stay so until it is released. The message is left to the
// caller.
void OptionsScreen::stopWaiting(const ScreenKeys& down) {
    wait_ = OptionsWait::Nothing;
    keys_.reset();
    held_ = down;
}

OptionsEffects OptionsScreen::pass(const OptionsInput& in) {
    ScreenKeys keys = in.keys;
    // A key leaves held_ on the first pass that finds it up; until then keys_ is told it is up. So
    // the ENTER that ends an address is never seen going down here, and letting it go does not
    // open the field again.
    for (const auto k : allKeys) {
        if (!(in.keys.*k))
            held_.*k = false;
        if (held_.*k)
            keys.*k = false;
    }
    // Has to be set before a handler runs, as waitPass() hands it to stopWaiting() in this same
    // pass.
    sampled_ = in.keys;
    keys_.sample(keys);
    const bool wasPad = padPresent_;
    padPresent_ = in.padPresent;
    OptionsEffects fx;
    if (wasPad != padPresent_) {
        fx.draw = true;
        // Losing the pad closes its page and drops any wait for an input that can no longer come.
        if (!padPresent_ && page_ == OptionsPage::PadInputs) {
            page_ = OptionsPage::Main;
            wait_ = OptionsWait::Nothing;
            selection_ = mainSelection_;
        }
        // Must come after the page is closed above: mainSelection_ is then OPTIONS_PAD, the row
        // that has just gone, and this moves the selection on to the next one.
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
    // Only draw needs merging, since the pad check above sets no other flag.
    more.draw = more.draw || fx.draw;
    return more;
}

// The arrows act as they go down, ENTER and ESC as they are released. A pending restore question
// is settled first, so an arrow that declines it still moves the selection or changes a row in the
// same pass.
OptionsEffects OptionsScreen::mainPass(const OptionsInput&) {
    OptionsEffects fx;
    // Restoring the default keys was asked: any other key keeps the player's.
    if (restoreAsked_) {
        using K = ScreenKeys;
        bool other = false;
        for (KeyEdges::Key k : {&K::up, &K::down, &K::left, &K::right, &K::del, &K::space})
            other = other || keys_.pressed(k);
        if (other) {
            restoreAsked_ = false;
            message_ = tr("Your keys are kept.");
            fx.draw = true;
        }
    }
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
        // Cleared ahead of the switch so that a case can leave its own message.
        message_.clear();
        switch (selection_) {
        case OPTIONS_GREEN_KEYS:
        case OPTIONS_RED_KEYS:
        case OPTIONS_PAD:
            // Kept for the way back: selection_ is about to become an action index, and keysPass()
            // and pass() restore the main row from here.
            mainSelection_ = selection_;
            page_ = selection_ == OPTIONS_GREEN_KEYS ? OptionsPage::GreenKeys
                    : selection_ == OPTIONS_RED_KEYS ? OptionsPage::RedKeys
                                                     : OptionsPage::PadInputs;
            selection_ = 0;
            message_ = page_ == OptionsPage::PadInputs
                           ? tr("ENTER: set the button, RIGHT: add one, DEL: clear")
                           : tr("ENTER: set the key, RIGHT: add one, DEL: clear");
            break;
        case OPTIONS_DEFAULT_KEYS:
            // Asked first: every key the players set would go.
            if (!restoreAsked_) {
                restoreAsked_ = true;
                message_ = tr("ENTER again puts the default keys back; any other key keeps yours.");
                break;
            }
            // Without this the next ENTER would restore at once instead of asking again.
            restoreAsked_ = false;
            bindings_ = defaultBindings();
            fx.saveControls = true;
            message_ = tr("The default keys are back.");
            break;
        case OPTIONS_MEETING:
        case OPTIONS_LADDER:
            wait_ = OptionsWait::Address;
            // A pointer to the member lets waitPass() type and store either address with the same
            // code.
            addressOf_ = selection_ == OPTIONS_LADDER ? &UserSettings::ladderServer
                                                      : &UserSettings::meetingService;
            // The field is kept at exactly ADDRESS_FIELD characters, padded with spaces, with the
            // cursor just after the text. An address of 12 characters gets 28 spaces and the
            // cursor at 12; one of 40 fills the field, and the cursor is pulled back from 40 to 39
            // to stay inside it.
            addressField_ = (settings_.*addressOf_).substr(0, ADDRESS_FIELD);
            addressCursor_ = static_cast<int>(addressField_.size());
            addressField_.resize(ADDRESS_FIELD, ' ');
            if (addressCursor_ >= ADDRESS_FIELD)
                addressCursor_ = ADDRESS_FIELD - 1;
            message_ = tr("Type the address (HOST or HOST:PORT), ENTER keeps it, ESC cancels.");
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

// LEFT comes in with step -1, RIGHT and ENTER with +1; the on/off rows and the colours just flip,
// whichever it is. Rows without a value to change return early, as does a volume already at its
// limit, and then nothing is saved, redrawn or cleared.
void OptionsScreen::change(int row, int step, OptionsEffects& fx) {
    switch (row) {
    case OPTIONS_WINDOW: {
        // A current width that is not in the list counts as the first entry. The sizes wrap round:
        // with three of them, -1 from entry 0 gives (0 - 1 + 3) % 3 = 2.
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
        // Held to 0..100: from 95, +1 gives 105 and so 100, and a further +1 finds no change and
        // returns before any flag is set.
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
    case OPTIONS_WATCHABLE:
        settings_.watchable = !settings_.watchable;
        fx.saveSettings = true;
        break;
    case OPTIONS_LANGUAGE: {
        // The desktop's language first (-1), then every language shipped.
        const int now = languageIndex(settings_.language);
        // Adding 1 turns the desktop's -1 into place 0 of LANGUAGE_COUNT + 1 places, and the last
        // - 1 turns it back. With five languages, -1 from the desktop gives (-1 + 1 - 1 + 6) % 6 -
        // 1 = 4, the last language, and +1 from there gives 12 % 6 - 1 = -1, the desktop again.
        const int next = (now + 1 + step + LANGUAGE_COUNT + 1) % (LANGUAGE_COUNT + 1) - 1;
        settings_.language = next < 0 ? std::string(LANGUAGE_OF_DESKTOP) : LANGUAGES[next].code;
        fx.applyLanguage = fx.saveSettings = true;
        break;
    }
    default:
        return;
    }
    fx.draw = true;
    message_.clear();
}

// Serves both tanks' key pages and the pad page, which differ only in the list they edit and in
// their words.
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
    // Taken after the selection has moved. The last row is Back, and selection_ may index the
    // bindings only while this is true.
    const bool onAction = selection_ < ACTION_COUNT;
    const bool pad = page_ == OptionsPage::PadInputs;
    auto startWaiting = [&](bool add) {
        // For keys, wait_ itself tells adding from replacing. The pad has a single kind of wait,
        // so setPadInput() reads the choice from addingPad_.
        wait_ = pad ? OptionsWait::PadInput : add ? OptionsWait::AddedKey : OptionsWait::Key;
        addingPad_ = add;
        const char* const asks[3][2] = {
            // Translators: %s is the action ("Turn gun left").
            {tr("Press the new key for green's %s (ESC cancels)."),
             tr("Press the added key for green's %s (ESC cancels).")},
            {tr("Press the new key for red's %s (ESC cancels)."),
             tr("Press the added key for red's %s (ESC cancels).")},
            {tr("Press the new button or stick for the pads' %s (ESC cancels)."),
             tr("Press the added button or stick for the pads' %s (ESC cancels).")},
        };
        message_ = fillIn(asks[pad ? 2 : tank()][add ? 1 : 0], {action(selection_)});
        fx.draw = true;
    };
    if (onAction && keys_.pressed(&ScreenKeys::right))
        startWaiting(true);
    if (onAction && keys_.released(&ScreenKeys::del)) {
        // Setting the count to 0 is enough to clear a list: old entries stay in the array, but its
        // readers stop at count.
        if (pad)
            bindings_.pad[selection_].count = 0;
        else
            bindings_.keys[tank()][selection_].count = 0;
        message_ = fillIn(pad ? tr("%s has no button or stick now.") : tr("%s has no key now."),
                          {action(selection_)});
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
    // ENTER or RIGHT may have started a wait earlier in this pass. Leaving the page then would
    // keep the wait alive with selection_ as a main row, and the next key would be stored under
    // the wrong index.
    if (wait_ == OptionsWait::Nothing && keys_.released(&ScreenKeys::esc)) {
        page_ = OptionsPage::Main;
        selection_ = mainSelection_;
        message_.clear();
        fx.draw = true;
    }
    return fx;
}

// An address is typed from the key buffer entries alone; the other waits look at the key or pad
// input that went down. While a wait goes on the lists get no input, because pass() calls only
// this handler.
OptionsEffects OptionsScreen::waitPass(const OptionsInput& in) {
    OptionsEffects fx;
    if (wait_ == OptionsWait::Address) {
        // The second bound is the size of in.typed, so a larger typedCount cannot read past the
        // array.
        for (int i = 0; i < in.typedCount && i < 16; ++i) {
            const int entry = in.typed[i];
            // An entry of 0x1E61 splits into scan code 0x1E and character 0x61, 'a'.
            const int scan = entry >> 8;
            const int ch = entry & 0xFF;
            if (scan == KEYCODE_ESC || ch == 27) {
                // Returning here drops the entries still unread, and the setting keeps its old
                // value because the typing went only into addressField_.
                stopWaiting(sampled_);
                message_.clear();
                fx.draw = true;
                return fx;
            }
            if (ch == '\r' || ch == '\n') {
                const std::string text = fieldText(addressField_);
                // Leading spaces are dropped, and a blank field gives an empty address, which
                // value() shows as "(none)". A space inside the address is refused, and the wait
                // goes on so that the text can be corrected.
                std::size_t start = text.find_first_not_of(' ');
                const std::string address = start == std::string::npos ? "" : text.substr(start);
                bool plain = address.find(' ') == std::string::npos;
                if (!plain) {
                    message_ = tr("An address has no spaces.");
                    fx.draw = true;
                    continue;
                }
                stopWaiting(sampled_);
                settings_.*addressOf_ = address;
                message_.clear();
                fx.draw = fx.saveSettings = true;
                return fx;
            }
            // Printable characters only: an address never holds others.
            if (ch != 0 && (ch < ' ' || ch > '~') && ch != 8)
                continue;
            // Entries with character 0, told apart by their scan code alone, and backspace (8) get
            // this far too, so the whole entry is passed on and not just the character.
            editField(addressField_, addressCursor_, entry);
            fx.draw = true;
        }
        return fx;
    }
    // Waiting for a key or a pad input: ESC (going down) cancels.
    if (in.newKey == KEYCODE_ESC || keys_.pressed(&ScreenKeys::esc)) {
        // ESC is still down in sampled_, so it is held back and its release does not also close
        // the page.
        stopWaiting(sampled_);
        message_ = tr("Nothing changed.");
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

// A reserved key or one of the other tank's returns with the wait still on, so the player can
// press another at once. A full list ends the wait with nothing changed. Only a key that is
// accepted asks for the controls to be saved.
void OptionsScreen::setKey(int code, bool add, OptionsEffects& fx) {
    const int me = tank();
    const int other = 1 - me;
    const std::string name = readableKeyName(code);
    const std::string keyText = name.empty() ? "?" : name;
    fx.draw = true;
    if (const char* use = reservedKeyUse(code)) {
        // Translators: a key and what it does in the game ("ESC leaves the
        // match").
        message_ = fillIn(tr("%1$s %2$s: press another key (ESC cancels)."), {keyText, tr(use)});
        return;
    }
    for (int a = 0; a < ACTION_COUNT; ++a)
        if (hasKey(bindings_.keys[other][a], code)) {
            message_ =
                // Translators: a key, and the other tank's action it works.
                fillIn(other == 0 ? tr("%1$s is a key of the green tank (%2$s): press another "
                                       "key (ESC cancels).")
                                  : tr("%1$s is a key of the red tank (%2$s): press another "
                                       "key (ESC cancels)."),
                       {keyText, action(a)});
            return;
        }
    // selection_ is a valid action here, as keysPass() starts a wait only on an action row.
    KeyList& list = bindings_.keys[me][selection_];
    // Keeps the append below from taking count past MAX_BOUND. A key already in a full list is let
    // through, since it will not be appended.
    if (add && list.count == MAX_BOUND && !hasKey(list, code)) {
        message_ =
            fillIn(trn("At most %s key per action.", "At most %s keys per action.", MAX_BOUND),
                   {std::to_string(MAX_BOUND)});
        stopWaiting(sampled_);
        return;
    }
    // Replacing empties the list first, so the append leaves just the new key: A and B replaced by
    // C become C, while adding C, given room, makes A, B, C.
    if (!add)
        list.count = 0;
    if (!hasKey(list, code))
        list.code[list.count++] = static_cast<std::uint8_t>(code);
    message_ = fillIn(tr("%s set."), {keyText});
    stopWaiting(sampled_);
    fx.saveControls = true;
}

// There is one list per action for both pads, so no clash between tanks can arise and only the
// limit is checked. Every path ends the wait.
void OptionsScreen::setPadInput(PadInput input, OptionsEffects& fx) {
    fx.draw = true;
    PadList& list = bindings_.pad[selection_];
    // Tested before looking for a duplicate, unlike in setKey(): adding to a full list gives the
    // limit message even for an input it already has.
    if (addingPad_ && list.count == MAX_BOUND) {
        message_ =
            fillIn(trn("At most %s input per action.", "At most %s inputs per action.", MAX_BOUND),
                   {std::to_string(MAX_BOUND)});
        stopWaiting(sampled_);
        return;
    }
    if (!addingPad_)
        list.count = 0;
    bool there = false;
    for (int i = 0; i < list.count; ++i)
        there = there || sameInput(list.input[i], input);
    // An input already in the list is not stored twice, but it still counts as set: the message is
    // shown and the controls are saved.
    if (!there)
        list.input[list.count++] = input;
    message_ = fillIn(tr("%s set."), {padInputName(input)});
    stopWaiting(sampled_);
    fx.saveControls = true;
}
