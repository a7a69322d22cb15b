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

// A line as the game's text rule writes it, drawn here with Allegro's own
// textout so that a test sees the rule, not the routine under test: over the
// picture, the ink over an outline in `outline` one pixel all round (the
// line drawn at the eight neighbouring offsets first); x is the line's left,
// or its middle when centred (Allegro's centring).
inline void outlinedReference(BITMAP* b, const char* text, int x, int y, int ink, int outline,
                              bool centred = true) {
    const int left = centred ? x - text_length(font, text) / 2 : x;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                textout_ex(b, font, text, left + dx, y + dy, outline, -1);
    textout_ex(b, font, text, left, y, ink, -1);
}
// On a plate: the plate one pixel larger than the letters' cells all round,
// the ink on it.
inline void platedReference(BITMAP* b, const char* text, int x, int y, int ink, int plate,
                            bool centred = true) {
    const int left = centred ? x - text_length(font, text) / 2 : x;
    rectfill(b, left - 1, y - 1, left + text_length(font, text), y + text_height(font), plate);
    textout_ex(b, font, text, left, y, ink, -1);
}

// Runs one screen in the game's screen loop until it closes (with the
// message bands it holds).
inline void runScreen(GameState& game, std::unique_ptr<Screen> screen) {
    std::vector<std::unique_ptr<Screen>> screens;
    screens.push_back(std::move(screen));
    runScreens(game.platform(), game.canvas(), std::move(screens));
}
