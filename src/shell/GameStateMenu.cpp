// The main menu: the hub every other screen returns to, at the bottom of the
// screen stack.
#include "menu/MainMenuLogic.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

#include <allegro.h>

#include <algorithm>

namespace {

// The screen each entry before Exit Game opens; null for Start Game, whose
// match runs from the menu's pass.
std::unique_ptr<Screen> entryScreen(GameState& game, int entry) {
    switch (entry) {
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

class MainMenuScreen : public Screen {
  public:
    explicit MainMenuScreen(GameState& game) : game_(game) {}

    ScreenStep pass(const ScreenKeys& keys) override {
        const MenuPass pass = menu_.decide(keys);
        if (pass.openEntry >= 0) {
            if (std::unique_ptr<Screen> next = entryScreen(game_, pass.openEntry))
                return ScreenStep::open(std::move(next));
            if (pass.openEntry == MENU_START_GAME)
                game_.runMatch();
            resumed(keys);
            return ScreenStep::stay();
        }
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
        if (menu_.finishPass())
            game_.drawMainMenu(mainMenuEntries, MENU_ENTRY_COUNT, menu_.selection);
    }

    GameState& game_;
    MainMenuLogic menu_;
};

} // namespace

std::unique_ptr<Screen> mainMenuScreen(GameState& game) {
    return std::make_unique<MainMenuScreen>(game);
}

void GameState::drawMainMenu(const char* const* entries, int count, int selected) {
    const int w = screenWidth();
    const int h = screenHeight();
    drawBackdrop();
    // The box grows with the entries: 40 pixels above and below the middle
    // for five, five more for each further one.
    const int ry = 15 + 5 * count;
    canvas_.box(w / 2, h / 2, 80, ry, palette().white, palette().grey);
    textout_centre_ex(canvas_.bitmap(), font, "--- Ferrovox ---", w / 2, h / 2 - ry + 2,
                      palette().white, palette().none);
    for (int i = 0; i < count; ++i) {
        int y = h / 2 - (count * 10) / 2 + 9 + 10 * i;
        textout_centre_ex(canvas_.bitmap(), font, entries[i], w / 2, y,
                          i == selected ? palette().yellow : palette().black, palette().none);
    }
    canvas_.footer("(use up and down cursor keys to navigate menu and enter key to select "
                   "highlighted entry)",
                   "(use left and right cursor keys to change battle arena)");
    canvas_.present();
}
