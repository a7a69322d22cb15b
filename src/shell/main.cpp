// Ferrovox: a tank duel for two players on one keyboard, or on two computers.
#include "config/UserSettings.h"
#include "core/Files.h"
#include "core/Language.h"
#include "net/EnetTransport.h"
#include "net/Protocol.h"
#include "shell/DisplayLoss.h"
#include "shell/GameFolders.h"
#include "shell/GameState.h"
#include "shell/ScaledDisplay.h"

#include <allegro.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char* const USAGE = "usage: ferrovox [--host [PORT] | --join ADDRESS[:PORT]]\n"
                          "  --host [PORT]          open the network screen hosting a game\n"
                          "  --join ADDRESS[:PORT]  open the network screen joining a host\n";

// False (with a message) when the command line is not understood.
bool readCommandLine(int argc, char** argv, NetworkStart& start) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--host") {
            start.mode = NetworkStart::Host;
            start.port = DEFAULT_NET_PORT;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                const std::string text = argv[++i];
                char* end = nullptr;
                const long port = std::strtol(text.c_str(), &end, 10);
                if (text.empty() || *end != '\0' || port < 1 || port > 65535) {
                    std::fprintf(stderr, "ferrovox: --host takes a port from 1 to 65535\n%s",
                                 USAGE);
                    return false;
                }
                start.port = static_cast<int>(port);
            }
        } else if (a == "--join") {
            std::string host;
            int port = 0;
            if (i + 1 >= argc || !splitAddress(argv[i + 1], DEFAULT_NET_PORT, host, port)) {
                std::fprintf(stderr, "ferrovox: --join takes ADDRESS or ADDRESS:PORT\n%s", USAGE);
                return false;
            }
            start.mode = NetworkStart::Join;
            start.address = argv[++i];
        } else if (a == "--help" || a == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else {
            std::fprintf(stderr, "ferrovox: unknown option %s\n%s", a.c_str(), USAGE);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    NetworkStart start;
    if (!readCommandLine(argc, argv, start))
        return 2;
    // A portable game (gfx/ beside the executable) works in its own folder;
    // an installed one reads its data from PREFIX/share/ferrovox and writes
    // in the user's folder.
    const GamePaths paths = locateGameFolders();
    std::string problem = paths.error;
    if (!paths.ok || !enterUserFolder(paths, &problem)) {
        std::fprintf(stderr, "ferrovox: %s\n", problem.c_str());
        return 1;
    }
    // The player's language, chosen before any other thread runs (it is
    // handed to gettext through the environment: core/Translate.cpp).
    std::string languageProblem;
    const std::string language = chooseLanguage("", readLanguageEnvironment());
    const bool speaking = speakLanguage(language, paths.localeFolder, &languageProblem);
    // One copy of the game per folder: a second one would save only what it
    // loaded and so lose the first one's results. The lock on the folder that
    // holds the players file lasts as long as the process.
    FolderLock folderLock;
    if (folderLock.lock(".") == FolderLock::Result::HeldElsewhere) {
        GameState game(nullptr, GameState::SECOND_COPY_LOG_FILE_NAME);
        watchForDisplayLoss(game.logger());
        if (game.startup() == 0)
            game.tellAlreadyRunning();
        game.shutdown();
        watchForDisplayLoss(nullptr);
        return 0;
    }
    int exitCode = 0;
    {
        GameState game;
        watchForDisplayLoss(game.logger());
        game.setNetworkStart(start);
        game.setDataFolder(gameDataFolder(paths));
        if (!paths.portable) { // a portable game's log stays as it always was
            game.log(LOG_MSG, "data folder: " + paths.dataFolder);
            game.log(LOG_MSG, "user folder: " + paths.userFolder);
        }
        if (!speaking) // (English always speaks: its log stays as it was)
            game.log(LOG_ERROR, "language " + language + ": " + languageProblem);
        game.readConfiguration("constants.cfg");
        ScaledDisplay& display = ScaledDisplay::instance();
        display.settingsFile = "display.cfg";
        display.userSettings = &game.settings();
        const int started = game.startup();
        if (started == 0) {
            display.restoreFullScreen(game.canvas().bitmap());
            const std::string mode = display.description();
            if (!mode.empty()) // the plain 800x600 window logs as it always did
                game.log(LOG_MSG, mode);
        }
        for (const std::string& complaint : display.takeComplaints())
            game.log(LOG_ERROR, complaint);
        if (started != 0) {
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
