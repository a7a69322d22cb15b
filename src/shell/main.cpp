// Ferrovox: a tank duel for two players on one keyboard, or on two computers.
#include "config/UserSettings.h"
#include "core/Files.h"
#include "core/Language.h"
#include "core/Translate.h"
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

// Translators: the options (--host, --join) are typed as they stand; the
// words in capitals stand for what is typed (named as the manual names
// them). Keep the columns.
const char* const USAGE = N_("usage: ferrovox [--host [PORT] | --join ADDRESS[:PORT]]\n"
                             "  --host [PORT]          open the network screen hosting a game\n"
                             "  --join ADDRESS[:PORT]  open the network screen joining a host\n");

void refuse(const std::string& why) {
    std::fprintf(stderr, "ferrovox: %s\n%s", why.c_str(), tr(USAGE));
}

// False (with a message in the player's language) when the command line is
// not understood.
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
                    refuse(tr("--host takes a port from 1 to 65535"));
                    return false;
                }
                start.port = static_cast<int>(port);
            }
        } else if (a == "--join") {
            std::string host;
            int port = 0;
            if (i + 1 >= argc || !splitAddress(argv[i + 1], DEFAULT_NET_PORT, host, port)) {
                refuse(tr("--join takes ADDRESS or ADDRESS:PORT"));
                return false;
            }
            start.mode = NetworkStart::Join;
            start.address = argv[++i];
        } else if (a == "--help" || a == "-h") {
            std::fputs(tr(USAGE), stdout);
            std::exit(0);
        } else {
            refuse(fillIn(tr("unknown option %s"), {a}));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // A portable game (gfx/ beside the executable) works in its own folder;
    // an installed one reads its data from PREFIX/share/ferrovox and writes
    // in the user's folder.
    const GamePaths paths = locateGameFolders();
    // The desktop's language, chosen before any other thread runs (it is
    // handed to gettext through the environment: core/Translate.cpp); the
    // player's own choice in settings.cfg follows below.
    std::string languageProblem;
    speakLanguage(chooseLanguage("", readLanguageEnvironment()), paths.localeFolder,
                  &languageProblem);
    NetworkStart start;
    if (!readCommandLine(argc, argv, start))
        return 2;
    std::string problem = paths.error;
    if (!paths.ok || !enterUserFolder(paths, &problem)) {
        std::fprintf(stderr, "ferrovox: %s\n", problem.c_str());
        return 1;
    }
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
        // The language chosen on the Options screen, else the desktop's.
        const std::string language =
            chooseLanguage(game.settings().get().language, readLanguageEnvironment());
        if (!speakLanguage(language, &languageProblem)) // (English always speaks)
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
