// GameState construction and destruction, start-up and shutdown of the
// library and its devices, and the top-level run sequence.
#include "config/UserSettings.h"
#include "core/Files.h"
#include "core/GameVersion.h"
#include "core/StopSignals.h"
#include "core/Translate.h"
#include "screens/ScreenLayout.h"
#include "shell/AllegroPlatform.h"
#include "shell/GameState.h"
#include "shell/LibraryPort.h"
#include "shell/Screens.h"

#include <allegro.h>

#include <string>

namespace {
// The window's title names the game's version (core/GameVersion.h).
const std::string WINDOW_TITLE = std::string("Ferrovox ") + GAME_VERSION + ", Build: 4th Jan 2010";
// A single permit for startup(): the first call takes it, and neither a failed start nor
// shutdown() gives it back.
std::atomic<bool> startupAllowed{true};
} // namespace

// Gives the permit back, so that a process which has already called startup() once can call it
// again; without this the next call returns -1.
void allowStartupAgain() {
    startupAllowed.store(true);
}

// Members are initialised in the order the class declares them, not the order written here:
// resources_ must stay declared before ownPlatform_, which takes its sample slots, and
// ownPlatform_ before platform_, which may point to it. A platform passed in is not owned and has
// to outlive the game.
GameState::GameState(LibraryPort* port, const char* logFileName, Platform* platform)
    : port_(port ? port : allegroLibraryPort()),
      ownPlatform_(platform ? nullptr : new AllegroPlatform(resources_.sampleSlots())),
      platform_(platform ? platform : ownPlatform_.get()) {
    canvas_.usePlatform(platform_);
    // The non-throwing new yields null when memory runs out, which leaves logger_ as it is when no
    // log is kept: the game goes on without one.
    if (logFileName)
        logger_.reset(new (std::nothrow) Logger(logFileName, "Ferrovox"));
    stage_.tuning().reverseStereo = false;
    // The player's settings (settings.cfg in the user's folder, the working
    // folder), read once: what the reading found is logged as the game runs.
    settings_.open(settingsFileIn(""));
    const UserSettings& user = settings_.get();
    // Sound switched off in the settings is volume 0 here, separate from sound().enabled, which
    // tells whether the driver is installed.
    platform_->setSoundVolume(user.soundOn ? user.effectsVolume : 0);
    // The match sound gets its output now but stays disabled until startup() has installed the
    // driver.
    stage_.sound().output = &platform_->sound();
    stage_.sound().enabled = false;
}

// Does not call shutdown(): whoever started the game must do that first, while the log is still
// open.
GameState::~GameState() {
    logger_.reset(); // writes the finish line
}

// Has to run before startup(), which takes the colour depth and the fullscreen choice from the
// tuning, and before run(), which reads the controls file named here. A file that could not be
// written is only noted; run() shows the notice once there is a screen.
bool GameState::readConfiguration(const char* fileName) {
    bindingsFile_ = controlsFileBeside(fileName);
    std::string unwritten;
    const bool read = ::readConfiguration(fileName, stage_.tuning(), logger_.get(), &unwritten);
    if (!unwritten.empty())
        unsavedNotices_.push_back(unwritten);
    return read;
}

// Returns 0 when the game is up, -1 when the permit is already used, 1 for the library, 2 for the
// graphics mode or back buffer, 3 for the keyboard, 4 for the mouse and 5 for the timer.
// startupStage_ keeps the last step that succeeded, so shutdown() undoes just that much: a failed
// timer returns 5 with the stage at 4, and the mouse, keyboard, graphics and library are still
// released.
int GameState::startup() {
    // Tests and takes the permit in one atomic step. A refused call returns before startupStage_
    // is reset, so shutdown() still knows what the earlier start installed.
    if (!startupAllowed.exchange(false))
        return -1;
    startupStage_ = 0;
    log(LOG_BEGIN, "GameState starting up...");
    port_->setUformatAscii();

    log(LOG_BEGIN, "allegro_init()...");
    if (port_->allegroInit() != 0) {
        log(LOG_FAILED, "allegro_init() failed.");
        return 1;
    }
    log(LOG_OK, "allegro_init() succeeded.");
    startupStage_ = 1;

    // Allegro applies the colour depth when the mode is set, so this must come before
    // setGfxMode().
    port_->setColorDepth(stage_.tuning().preferredColorDepth);
    if (stage_.tuning().preferFullscreen) {
        log(LOG_BEGIN, "set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, 800, 600, 0, 0)...");
    } else {
        log(LOG_BEGIN, "set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0)...");
    }
    if (port_->setGfxMode(stage_.tuning().preferFullscreen) != 0) {
        log(LOG_FAILED, "set_gfx_mode() failed.");
        // Only a failed fullscreen mode is worth a second try in a window; a failed window ends
        // the start.
        if (!stage_.tuning().preferFullscreen)
            return 2;
        log(LOG_BEGIN, "alternative set_gfx_mode(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0)...");
        if (port_->setGfxMode(false) != 0) {
            log(LOG_FAILED, "alternative set_gfx_mode() failed as well.");
            return 2;
        }
        log(LOG_OK, "alternative set_gfx_mode() succeeded.");
    } else {
        log(LOG_OK, "set_gfx_mode() succeeded.");
    }
    // Set before the back buffer is made: if that fails, shutdown() still restores text mode and
    // skips the missing bitmap.
    startupStage_ = 2;

    const std::string depth = std::to_string(stage_.tuning().preferredColorDepth);
    log(LOG_BEGIN, "creating 800x600x" + depth + " backbuffer...");
    canvas_.attach(port_->createBackbuffer(stage_.tuning().preferredColorDepth));
    if (!canvas_.bitmap()) {
        log(LOG_FAILED, "creating 800x600x" + depth + " backbuffer failed.");
        return 2;
    }
    log(LOG_OK, "creating 800x600x" + depth + " backbuffer succeeded.");
    port_->setClipAndTitle(canvas_.bitmap(), WINDOW_TITLE.c_str());

    log(LOG_BEGIN, "install_keyboard()...");
    if (port_->installKeyboard() != 0) {
        log(LOG_FAILED, "install_keyboard() failed.");
        return 3;
    }
    log(LOG_OK, "install_keyboard() succeeded.");
    startupStage_ = 3;

    log(LOG_BEGIN, "install_mouse()...");
    // Allegro's install_mouse() returns the number of buttons on success, so only -1 is a failure,
    // unlike the zero tests around it.
    if (port_->installMouse() == -1) {
        log(LOG_FAILED, "install_mouse() failed.");
        return 4;
    }
    log(LOG_OK, "install_mouse() succeeded.");
    startupStage_ = 4;

    log(LOG_BEGIN, "install_timer()...");
    if (port_->installTimer() != 0) {
        log(LOG_FAILED, "install_timer() failed.");
        return 5;
    }
    log(LOG_OK, "install_timer() succeeded.");
    startupStage_ = 5;

    log(LOG_BEGIN, "install_sound()...");
    // A missing sound driver does not stop the start. The stage stays at 5 either way, and
    // sound().enabled records whether shutdown() has a driver to remove.
    if (port_->installSound() == 0) {
        log(LOG_OK, "install_sound() succeeded. Sound enabled.");
        stage_.sound().enabled = true;
    } else {
        log(LOG_FAILED, "install_sound() failed. Sound output disabled.");
        stage_.sound().enabled = false;
    }

    // A logout, a shutdown, the desktop's "quit", Ctrl+C or a closed
    // terminal ends the game as its close button does (Allegro's own
    // handlers, which end the program at once, are replaced).
    catchStopSignals(closeButtonHandler);

    log(LOG_OK, "GameState started up.");
    return 0;
}

// Undoes startup() in reverse order, each step guarded by the stage it reached, so it also fits a
// start that failed halfway.
void GameState::shutdown() {
    if (const int signal = stopSignal())
        log(LOG_MSG, std::string("asked to stop by ") + stopSignalName(signal) +
                         ": the game ended as when its window is closed");
    log(LOG_BEGIN, "GameState shutting down...");
    if (stage_.sound().enabled) {
        port_->removeSound();
        stage_.sound().enabled = false;
    }
    if (startupStage_ >= 5) {
        log(LOG_BEGIN, "remove_timer()...");
        port_->removeTimer();
        log(LOG_OK, "remove_timer() succeeded.");
    }
    if (startupStage_ >= 4) {
        log(LOG_BEGIN, "remove_mouse()...");
        port_->removeMouse();
        log(LOG_OK, "remove_mouse() succeeded.");
    }
    if (startupStage_ >= 3) {
        log(LOG_BEGIN, "remove_keyboard()...");
        port_->removeKeyboard();
        log(LOG_OK, "remove_keyboard() succeeded.");
    }
    if (startupStage_ >= 2) {
        if (canvas_.bitmap()) {
            log(LOG_BEGIN, "releasing backbuffer...");
            port_->destroyBackbuffer(canvas_.bitmap());
            // The canvas must not keep a pointer to the destroyed bitmap; run() and
            // tellAlreadyRunning() test it for null.
            canvas_.attach(nullptr);
            log(LOG_OK, "backbuffer released.");
        }
        log(LOG_BEGIN, "set_gfx_mode(GFX_TEXT, 80, 25, 0, 0)...");
        port_->setTextMode();
        log(LOG_OK, "set_gfx_mode() succeeded.");
    }
    if (startupStage_ >= 1) {
        log(LOG_BEGIN, "allegro_exit()...");
        port_->allegroExit();
        log(LOG_OK, "allegro_exit() succeeded.");
    }
    log(LOG_OK, "GameState shut down.");
}

void GameState::installPads() {
    std::vector<std::string> lines;
    platform_->findPads(lines);
    for (const std::string& line : lines)
        log(LOG_MSG, line);
}

// Needs startup() and the resources done. The quit flag is tested again between the steps because
// the close button or a stop signal can set it at any time, also while a notice is showing.
void GameState::run() {
    settings_.logNotes(logger_.get());
    std::string unwritten;
    readControlsFile(bindingsFile_.c_str(), bindings_, logger_.get(), &unwritten);
    if (!unwritten.empty())
        unsavedNotices_.push_back(unwritten);
    installPads();
    initScoreboard();
    if (!quitFlag.load())
        buildArenaList();
    if (!quitFlag.load() && !startNotice_.empty() && canvas_.bitmap()) {
        // Over the menu's backdrop, three times as long as an ordinary message.
        log(LOG_ERROR, startNotice_);
        drawBackdrop();
        canvas_.present();
        canvas_.showMessage(startNotice_, 3 * canvas_.messageMilliseconds());
        runScreens(*platform_, canvas_, {});
    }
    if (!quitFlag.load() && !unsavedNotices_.empty() && canvas_.bitmap()) {
        drawBackdrop();
        canvas_.present();
        for (const std::string& notice : unsavedNotices_)
            canvas_.showMessage(shownUnwrittenLine(notice));
        runScreens(*platform_, canvas_, {});
    }
    // Emptied even when nothing could be shown, so a later run() does not repeat old notices.
    unsavedNotices_.clear();
    if (quitFlag.load())
        return;
    // The menu at the bottom of the screens; the network screen over it when
    // the game was started hosting or joining.
    std::vector<std::unique_ptr<Screen>> screens;
    screens.push_back(mainMenuScreen(*this));
    if (networkStart_.mode != NetworkStart::Choose)
        screens.push_back(networkLobbyScreen(*this, networkStart_));
    playMusic(Music::Menu);
    runScreens(*platform_, canvas_, std::move(screens));
}

// Used in place of run(): it reads no controls, players or arenas, and without a back buffer it
// only logs.
void GameState::tellAlreadyRunning() {
    log(LOG_ERROR, "another copy of the game is already running in this folder: this copy "
                   "shows a message and ends without touching the players file");
    if (!canvas_.bitmap())
        return;
    // The colours have to be made before the clear below reads the background colour.
    resources_.makePalette();
    clear_to_color(canvas_.bitmap(), palette().background);
    canvas_.present();
    canvas_.holdMessage(
        HeldBand{tr(MessageBandLayout::ALREADY_RUNNING), 5000, HeldBand::Until::TypedKey});
    runScreens(*platform_, canvas_, {});
}

// The game's picture is 800 by 600 whatever the size of the window that shows
// it (a larger window shows it scaled).
int GameState::screenWidth() const {
    // matchPlan() also hands this size to the simulation, so changing it alters matches as well as
    // the picture.
    return Canvas::WIDTH;
}
int GameState::screenHeight() const {
    return Canvas::HEIGHT;
}
