// The main menu: the hub every other screen returns to.
#include "menu/MainMenuLogic.h"
#include "shell/AllegroKeys.h"
#include "shell/GameState.h"

#include <allegro.h>

#include <algorithm>

void GameState::mainMenu() {
    quitFlag.store(false);
    set_close_button_callback(closeButtonHandler);
    MainMenuLogic menu;
    while (!quitFlag.load()) {
        MenuPass pass = menu.decide(sampleScreenKeys());
        if (pass.openEntry >= 0) {
            switch (pass.openEntry) {
            case MENU_START_GAME:
                runMatch();
                break;
            case MENU_CHOOSE_PLAYERS:
                choosePlayers();
                break;
            case MENU_VIEW_SCORES:
                viewScores();
                break;
            case MENU_VIEW_MANUAL:
                viewManual();
                break;
            case MENU_REPLAYS:
                viewReplays();
                break;
            case MENU_NETWORK_GAME:
                networkGame(NetworkStart());
                break;
            }
            menu.screenReturned();
        } else {
            for (int i = 0; i < pass.arenaStepCount; ++i) {
                switchArena(pass.arenaSteps[i]);
                menu.arenaSwitched();
            }
            if (pass.quit)
                quitFlag.store(true);
        }
        if (menu.finishPass())
            drawMainMenu(mainMenuEntries, MENU_ENTRY_COUNT, menu.selection);
        rest(10);
    }
}

void GameState::drawMainMenu(const char* const* entries, int count, int selected) {
    const int w = screenWidth();
    const int h = screenHeight();
    drawBackdrop();
    // The box grows with the entries: 40 pixels above and below the middle
    // for five, five more for each further one.
    const int ry = 15 + 5 * count;
    drawBox(w / 2, h / 2, 80, ry, colorWhite, colorGrey);
    textout_centre_ex(backbuffer, font, "--- Ferrovox ---", w / 2, h / 2 - ry + 2, colorWhite,
                      colorNone);
    for (int i = 0; i < count; ++i) {
        int y = h / 2 - (count * 10) / 2 + 9 + 10 * i;
        textout_centre_ex(backbuffer, font, entries[i], w / 2, y,
                          i == selected ? colorYellow : colorBlack, colorNone);
    }
    drawFooter("(use up and down cursor keys to navigate menu and enter key to select "
               "highlighted entry)",
               "(use left and right cursor keys to change battle arena)");
    presentBackbuffer();
}
