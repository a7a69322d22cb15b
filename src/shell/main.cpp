// Ferrovox: a tank duel for two players on one keyboard.
#include "shell/GameFolders.h"
#include "shell/GameState.h"
#include "shell/ScaledDisplay.h"

#include <allegro.h>

#include <cstdio>

int main(int, char**) {
    // A portable game (gfx/ beside the executable) works in its own folder;
    // an installed one reads its data from PREFIX/share/ferrovox and writes
    // in the user's folder.
    const GamePaths paths = locateGameFolders();
    std::string problem = paths.error;
    if (!paths.ok || !enterUserFolder(paths, &problem)) {
        std::fprintf(stderr, "ferrovox: %s\n", problem.c_str());
        return 1;
    }
    int exitCode = 0;
    {
        GameState game;
        game.dataFolder = gameDataFolder(paths);
        if (!paths.portable) { // a portable game's log stays as it always was
            game.log(LOG_MSG, "data folder: " + paths.dataFolder);
            game.log(LOG_MSG, "user folder: " + paths.userFolder);
        }
        game.readConfiguration("constants.cfg");
        ScaledDisplay& display = ScaledDisplay::instance();
        display.settingsFile = "display.cfg";
        const int started = game.startup();
        if (started == 0) {
            display.restoreFullScreen(game.backbuffer);
            const std::string mode = display.description();
            if (!mode.empty()) // the plain 800x600 window logs as it always did
                game.log(LOG_MSG, mode);
        }
        if (started != 0) {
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
