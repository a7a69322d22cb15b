// Ferrovox: a tank duel for two players on one keyboard.
#include "shell/GameState.h"

#include <allegro.h>

int main(int, char**) {
    int exitCode = 0;
    {
        GameState game;
        game.readConfiguration("constants.cfg");
        if (game.startup() != 0) {
            exitCode = -1;
        } else if (game.loadResources() != 0) {
            exitCode = -2;
        } else {
            game.run();
        }
        game.releaseResources();
        game.shutdown();
    }
    return exitCode;
}
END_OF_MAIN()
