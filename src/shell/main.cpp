// Ferrovox: a tank duel for two players on one keyboard.
#include "core/Files.h"
#include "shell/DisplayLoss.h"
#include "shell/GameState.h"

#include <allegro.h>

int main(int, char**) {
    // One copy of the game per folder: a second one would save only what it
    // loaded and so lose the first one's results. The lock lasts as long as
    // the process.
    FolderLock folderLock;
    if (folderLock.lock(".") == FolderLock::Result::HeldElsewhere) {
        GameState game(nullptr, GameState::SECOND_COPY_LOG_FILE_NAME);
        watchForDisplayLoss(game.logger.get());
        if (game.startup() == 0)
            game.tellAlreadyRunning();
        game.shutdown();
        watchForDisplayLoss(nullptr);
        return 0;
    }
    int exitCode = 0;
    {
        GameState game;
        watchForDisplayLoss(game.logger.get());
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
        watchForDisplayLoss(nullptr); // the log goes with the game
    }
    return exitCode;
}
END_OF_MAIN()
