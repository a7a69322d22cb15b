#pragma once
// The one application object, made of the parts it owns: the platform it runs
// on, the player's settings, the log, the resources (images, samples,
// colours: Resources) and the picture they are drawn into (Canvas), the
// match stage (the world, the menu's arena, the tuning: MatchStage), the
// arena list, the players (Roster) and their keys. No part is public data:
// each is reached through its accessor. Its operations are implemented in one
// file per concern (GameState*.cpp).
#include "arena/Arena.h"
#include "arena/ArenaCatalog.h"
#include "config/Constants.h"
#include "config/UserSettings.h"
#include "control/Bindings.h"
#include "core/Logger.h"
#include "core/ResourceIds.h"
#include "net/NetLobby.h"
#include "players/Roster.h"
#include "results/SittingTally.h"
#include "session/MatchPicture.h"
#include "session/MatchStage.h"
#include "shell/AllegroMatchView.h"
#include "shell/Canvas.h"
#include "shell/MatchRepaint.h"
#include "shell/Resources.h"
#include "shell/ScreenLoop.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct BITMAP;
struct Replay;
class ReplayRecorder;
struct SAMPLE;
class LibraryPort;
class AllegroPlatform;
class Platform;
class MatchSession;
struct MatchPlan;

// Who plays a match at this computer: each tank's player by name (a
// computer's name has that computer drive the tank) and whether one person
// plays alone (then either key set and either pad drive the person's tank).
struct LocalSides {
    std::string green;
    std::string red;
    bool alone = false;
};

class GameState {
  public:
    // port: the library steps of start-up and shutdown; null selects Allegro.
    // logFileName: where the log goes; null keeps no log.
    // platform: the keys, pads, time, screen and sound; null selects Allegro's.
    explicit GameState(LibraryPort* port = nullptr, const char* logFileName = LOG_FILE_NAME,
                       Platform* platform = nullptr);
    static constexpr const char* LOG_FILE_NAME = "errorLog.txt";
    // The log of a copy started while another copy runs in the same folder.
    static constexpr const char* SECOND_COPY_LOG_FILE_NAME = "errorLog.secondCopy.txt";
    ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // --- lifecycle (GameStateLifecycle.cpp)
    int startup();
    void shutdown();
    void run();
    // For a copy started while another one runs in the same folder: shows a
    // message saying so for a few seconds (or until a key or the close
    // button) over an empty screen. Touches no game file.
    void tellAlreadyRunning();
    // The keys, pads, time, screen and sound the game runs on.
    Platform& platform() { return *platform_; }
    // The player's settings (settings.cfg, read once as the game starts).
    SettingsStore& settings() { return settings_; }
    // Reads the tuning file; controls.cfg is read from the same folder when
    // the game runs (run(), once the library and the resources are up).
    bool readConfiguration(const char* fileName);
    // Finds the gamepads (logs them, or that there is none).
    void installPads();
    void log(int kind, const std::string& text) { logTo(logger_.get(), kind, text); }

    // --- resources (GameStateResources.cpp; the loading is Resources')
    int loadResources();
    void releaseResources();
    int loadGraphics();    // images loaded before the first failure (and the masks)
    void buildTileMasks(); // the rock images' solid pixels, for collisions
    // The images, samples and colours; the back buffer and the pieces every
    // screen draws with (box, footer, message band, present).
    Resources& resources() { return resources_; }
    const Palette& palette() const { return resources_.palette(); }
    Canvas& canvas() { return canvas_; }
    // The arenas offered and the one chosen (its tiles are in arena).
    ArenaCatalog& arenas() { return arenas_; }
    const ArenaCatalog& arenas() const { return arenas_; }
    const Canvas& canvas() const { return canvas_; }
    // The match picture drawn into the canvas.
    AllegroMatchView& matchView() { return matchView_; }

    // --- the menu screens' backdrop (GameStateScreen.cpp)
    void drawArenaTiles();
    // Menu backdrop: background, tiles, panel without clock, both tanks.
    void drawBackdrop();
    // The same with other names on the panels (the players of a match about
    // to start).
    void drawBackdrop(const std::string& greenName, const std::string& redName);

    // --- the screens (run by runScreens, ScreenLoop.h; made in Screens.h) and
    // their painters: the main menu (GameStateMenu.cpp)
    void drawMainMenu(const char* const* entries, int count, int selected);

    // --- arena list (GameStateArena.cpp; the list is ArenaCatalog's)
    int buildArenaList();
    void switchArena(int step);

    // --- match (GameStateMatch.cpp: the match screens, Screens.h) and its
    // drawing (GameStateRender.cpp)
    // The chosen players, each on its own keys and pad.
    LocalSides chosenSides() const {
        return LocalSides{roster_.greenName(), roster_.redName(), false};
    }
    // The plan of a match in this game: its tuning, this computer's screen,
    // the date, and the recording kept in replaysFolder.
    MatchPlan matchPlan(const Constants& tuning, const Arena& matchArena,
                        const std::string& matchArenaName) const;
    // When a match screen closes: the result ended, the recording saved and the result counted
    // (saving the register). played: false for a match that could not be played out. The result's
    // over when counted.
    bool closeMatch(MatchSession& session, bool played = true);

    // The match picture of the world with this computer's players' names.
    MatchPicture picture(bool matchOver, bool timeUp, int winner) const;
    // A live match frame through the match view, shown where it changed.
    void drawMatchFrame(const MatchPicture& picture);
    void drawMatchFrame(bool matchOver, bool timeUp, int winner);
    void drawPanel(bool showClock);
    void drawTanks(Vec2 greenPoint, Vec2 redPoint);
    void drawParticles(int particleClass);
    void drawEndOfMatch(bool timeUp, int winner);
    // The match picture in the back buffer, not yet shown.
    void composeMatchFrame(bool matchOver, bool timeUp, int winner);

    // --- replays (GameStateMatch.cpp records, GameStateReplays.cpp shows)
    void saveRecording(const Replay& replay);
    // A message band held until ESC, ENTER or SPACE (or six seconds).
    void holdReplayMessage(const std::string& text);
    // The list of recordings (ReplayListScreen.cpp).
    void drawReplayList(const std::vector<std::string>& files,
                        const std::vector<std::string>& lines, int selected, int top);

    // --- players (GameStatePlayers.cpp)
    void initScoreboard();
    void saveScoreboard();
    // question: shown on the message band while a removal waits for its answer.
    void drawChoosePlayers(const std::string& highlightedName, int entryCursor,
                           const std::string& entryField, const std::string& question = "");
    void drawScores(int offset);

    // --- manual (GameStateManual.cpp)
    void drawManualPage(const std::vector<std::string>& lines, int top);

    // --- the game's parts
    // The world, the menu's arena, the rock masks, the match sound and the
    // game's tuning (constants.cfg).
    MatchStage& stage() { return stage_; }
    const MatchStage& stage() const { return stage_; }
    // The register, its two lists and the chosen players.
    Roster& players() { return roster_; }
    const Roster& players() const { return roster_; }
    // This sitting's decided matches between each two names (the results screen).
    SittingTally& sitting() { return sitting_; }
    // The players' keys and pad inputs, and the file that keeps them
    // (controls.cfg, beside the tuning file).
    ControlBindings& bindings() { return bindings_; }
    const std::string& bindingsFile() const { return bindingsFile_; }
    // The log (null when none is kept).
    Logger* logger() const { return logger_.get(); }
    // Whether the sound driver is installed; the match sound holds the fact.
    bool soundEnabled() const { return stage_.soundEnabled(); }
    // The music for what is on the screen: the menu's theme, or a match piece
    // (the two take turns, match after match); at the volume settings.cfg
    // gives (music.on, music.volume; sound.on off silences it too). Asked again with the piece
    // playing, it goes on where it is and only takes a changed volume.
    enum class Music { Menu, Match };
    void playMusic(Music piece);
    // How far start-up got (0 nothing, 5 all but the sound).
    std::int32_t startupStage() const { return startupStage_; }

    // Where every match is recorded (in the game folder, beside players.fvs).
    const std::string& replaysFolder() const { return replaysFolder_; }
    // Where the game's data lives ("." for a portable game run from its own
    // folder; an installed game's share/ferrovox). Files the game writes are
    // in the working folder, which main makes the user's folder.
    const std::string& dataFolder() const { return dataFolder_; }
    void setDataFolder(const std::string& folder) { dataFolder_ = folder; }
    std::string dataPath(const std::string& relative) const { return dataFolder_ + "/" + relative; }
    // The network screen opens over the menu when the command line hosts or
    // joins (Choose: the menu alone).
    const NetworkStart& networkStart() const { return networkStart_; }
    void setNetworkStart(const NetworkStart& start) { networkStart_ = start; }

    // How the match picture's drawing calls reach the back buffer: whole, or
    // only where the picture changed since the last match frame
    // (drawMatchFrame; see MatchRepaint).
    MatchRepaint& repaint() { return repaint_; }

    int screenWidth() const;
    int screenHeight() const;

  private:
    LibraryPort* port_;
    std::unique_ptr<Logger> logger_;
    Resources resources_;
    std::unique_ptr<AllegroPlatform> ownPlatform_; // when no other is given
    Platform* platform_;
    SettingsStore settings_;
    MatchStage stage_;
    Roster roster_;
    SittingTally sitting_;
    int matchPieces_ = 0;   // match pieces started, for their turns
    std::string musicPath_; // the piece asked for last
    ControlBindings bindings_ = defaultBindings();
    std::string bindingsFile_ = "controls.cfg";
    std::string replaysFolder_ = "./replays";
    std::string dataFolder_ = ".";
    NetworkStart networkStart_;
    std::int32_t startupStage_ = 0;
    // What the players must be told once the first screen is up (a players
    // file that could not be read); empty when nothing.
    std::string startNotice_;
    // Files of the game that could not be written at start-up (a full disk, a
    // read-only folder): each is shown once the first screen is up.
    std::vector<std::string> unsavedNotices_;
    MatchRepaint repaint_;
    Canvas canvas_{resources_, repaint_};
    ArenaCatalog arenas_;
    // The match picture drawn with this game's images and colours into the
    // back buffer (the clock's alarm through the match sound).
    AllegroMatchView matchView_{resources_, canvas_.bitmapSlot(), repaint_, &stage_.sound()};
};
