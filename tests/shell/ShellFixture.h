#pragma once
// Shared set-up for tests of the Allegro shell: Allegro started without a
// display (memory bitmaps, drawing, PCX and WAV loading all work), and a
// GameState with an 800x600 back buffer ready to draw into.
#include "shell/GameState.h"
#include "shell/Screens.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

// Starts Allegro once per process and moves into a fresh working folder that
// links to the game folder's data, so "./gfx/" and friends resolve as in the
// game while the files a test writes (errorLog.txt, players.fvs) stay apart.
inline void startAllegroWithoutDisplay() {
    static bool started = false;
    if (started)
        return;
    started = true;
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0)
        std::abort();
    char folder[] = "/tmp/ferrovox-shell-XXXXXX";
    if (!mkdtemp(folder) || chdir(folder) != 0)
        std::abort();
    for (const char* data : {"gfx", "sfx", "maps", "readme.txt"}) {
        std::string target = std::string(FERROVOX_GAME_DIR) + "/" + data;
        if (symlink(target.c_str(), data) != 0)
            std::abort();
    }
}

// A GameState with default constants, a back buffer of the given depth, the
// colours made and (when loadImages) the game's images loaded, on the given
// platform (Allegro's by default). Messages do not wait. The caller owns it;
// images are released by releaseDrawingGameState.
inline std::unique_ptr<GameState> makeDrawingGameState(int depth = 32, bool loadImages = true,
                                                       Platform* platform = nullptr) {
    startAllegroWithoutDisplay();
    set_color_depth(depth);
    auto game = std::make_unique<GameState>(nullptr, GameState::LOG_FILE_NAME, platform);
    game->stage().tuning() = Constants{};
    game->stage().tuning().preferredColorDepth = depth;
    game->canvas().setMessageMilliseconds(0);
    game->canvas().attach(create_bitmap_ex(depth, 800, 600));
    set_clip_rect(game->canvas().bitmap(), 0, 0, 799, 599);
    if (loadImages)
        game->loadGraphics();
    else
        game->resources().makePalette();
    return game;
}

// Destroys what makeDrawingGameState made.
inline void releaseDrawingGameState(GameState& game) {
    game.resources().release(nullptr, false);
    if (game.canvas().bitmap())
        destroy_bitmap(game.canvas().bitmap());
    game.canvas().attach(nullptr);
}

// Runs one screen in the game's screen loop until it closes (with the
// message bands it holds).
inline void runScreen(GameState& game, std::unique_ptr<Screen> screen) {
    std::vector<std::unique_ptr<Screen>> screens;
    screens.push_back(std::move(screen));
    runScreens(game.platform(), game.canvas(), std::move(screens));
}
