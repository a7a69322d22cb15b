// The main menu: the hub every other screen returns to, at the bottom of the
// screen stack.
#include "core/Translate.h"
#include "menu/MainMenuLogic.h"
#include "screens/ScreenLayout.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

#include <allegro.h>

#include <algorithm>

namespace {

// The screen each entry before Exit Game opens: Start Game a match between
// the chosen players.
std::unique_ptr<Screen> entryScreen(GameState& game, int entry) {
    // An entry without a case here gives null, which pass() takes as nothing to open. A new menu
    // entry therefore needs its own case, or choosing it only redraws the menu.
    switch (entry) {
    case MENU_START_GAME:
        return localMatchScreen(game, game.chosenSides());
    case MENU_CHOOSE_PLAYERS:
        return choosePlayersScreen(game);
    case MENU_VIEW_SCORES:
        return scoresScreen(game);
    case MENU_VIEW_MANUAL:
        return manualScreen(game);
    case MENU_REPLAYS:
        return replayListScreen(game);
    case MENU_VERSUS_COMPUTER:
        return versusComputerScreen(game);
    case MENU_NETWORK_GAME:
        return networkLobbyScreen(game, NetworkStart());
    case MENU_OPTIONS:
        return optionsScreen(game);
    default:
        return nullptr;
    }
}

// MainMenuLogic turns the keys into a decision, and this class carries it out on the game and
// reports back what it did.
class MainMenuPainter : public Screen {
  public:
    explicit MainMenuPainter(GameState& game) : game_(game) {}

    ScreenStep pass(const ScreenKeys& keys) override {
        const MenuPass pass = menu_.decide(keys);
        if (pass.openEntry >= 0) {
            // Opening comes first and returns, so arena steps or a quit decided in the same pass
            // are not acted on. When no screen comes back, resumed() puts the logic in the same
            // state as after a real return.
            if (std::unique_ptr<Screen> next = entryScreen(game_, pass.openEntry))
                return ScreenStep::open(std::move(next));
            resumed(keys);
            return ScreenStep::stay();
        }
        // The switches run one by one in the order decided, and the logic is told of each before
        // the next.
        for (int i = 0; i < pass.arenaStepCount; ++i) {
            game_.switchArena(pass.arenaSteps[i]);
            menu_.arenaSwitched();
        }
        if (pass.quit)
            quitFlag.store(true);
        draw();
        return ScreenStep::stay();
    }

    // Back from a screen or a match: every key counts as up again and the
    // menu is drawn again.
    void resumed(const ScreenKeys&) override {
        menu_.screenReturned();
        draw();
    }

  private:
    void draw() {
        // finishPass() decides whether anything is painted, so it must be asked on every call,
        // even when no drawing follows.
        if (menu_.finishPass())
            game_.drawMainMenu(mainMenuEntries, MENU_ENTRY_COUNT, menu_.selection);
    }

    GameState& game_;
    MainMenuLogic menu_;
};

} // namespace

std::unique_ptr<Screen> mainMenuScreen(GameState& game) {
    return std::make_unique<MainMenuPainter>(game);
}

void GameState::drawMainMenu(const char* const* entries, int count, int selected) {
    using L = MainMenuLayout;
    drawBackdrop();
    // Box, title and entries are all placed from count, so the layout follows the number of
    // entries.
    canvas_.box(L::box(count), palette().white, palette().grey);
    canvas_.write(L::title(count), tr(L::TITLE), palette().white, palette().none);
    for (int i = 0; i < count; ++i)
        canvas_.write(L::entry(count, i), tr(entries[i]),
                      i == selected ? palette().yellow : palette().lightGrey, palette().none);
    const std::string arena = menuArenaName(arenas_.currentName(), arenas_.builtInShown());
    // The filled-in line is a temporary that lives until this call ends, so its c_str() must not
    // be kept for later.
    canvas_.footer(tr(L::HINT1), fillIn(tr(L::ARENA_LINE), {arena}).c_str());
    canvas_.present();
}
