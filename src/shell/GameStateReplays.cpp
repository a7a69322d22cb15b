// The Replays screen: the list of recorded matches, newest first, and the
// playback of one in the match view with its sounds (pause, five speeds).
// Watching changes nothing in players.fvs.
#include "replay/ReplayLibrary.h"
#include "replay/ReplaySource.h"
#include "shell/AllegroKeys.h"
#include "shell/GameState.h"
#include "shell/GameStateMatch.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>

namespace {

struct ReplayKeys {
    bool esc = false, enter = false, up = false, down = false, pgUp = false, pgDn = false;
    bool left = false, right = false, space = false;
};

ReplayKeys sampleReplayKeys() {
    pollKeyboardIfNeeded();
    ReplayKeys k;
    k.esc = key[KEY_ESC] != 0;
    k.enter = key[KEY_ENTER] != 0;
    k.up = key[KEY_UP] != 0;
    k.down = key[KEY_DOWN] != 0;
    k.pgUp = key[KEY_PGUP] != 0;
    k.pgDn = key[KEY_PGDN] != 0;
    k.left = key[KEY_LEFT] != 0;
    k.right = key[KEY_RIGHT] != 0;
    k.space = key[KEY_SPACE] != 0;
    return k;
}

constexpr int LIST_ROWS = 30;
// Playback speeds in quarter updates per logic tick: 1/4x, 1/2x, 1x, 2x, 4x.
constexpr int SPEED_QUARTERS[] = {1, 2, 4, 8, 16};
constexpr const char* SPEED_NAMES[] = {"1/4x", "1/2x", "1x", "2x", "4x"};
constexpr int NORMAL_SPEED = 2;
constexpr int SPEED_COUNT = 5;

// One list line: "2026-12-14 21:30  rock_maze  Alice vs Bob  Alice wins".
std::string listLine(const std::string& file, const Replay& replay, const ReplayReadResult& read) {
    if (!read.ok)
        return file + "  (cannot be read)";
    std::string arena = replay.arenaName;
    if (arena.size() > 4 && arena.compare(arena.size() - 4, 4, ".txt") == 0)
        arena.resize(arena.size() - 4);
    std::string line = replay.date.substr(0, 16) + "  " + arena + "  " + replay.players[0].name +
                       " vs " + replay.players[1].name + "  " + replayResultText(replay);
    if (line.size() > 90)
        line.resize(90);
    return line;
}

// Waits until ESC, ENTER or SPACE is pressed and released, or a few seconds
// pass, so a message can be read.
void holdUntilKey() {
    bool wasDown = true; // a key still held from before does not count
    for (int waited = 0; waited < 6000 && !quitFlag.load(); waited += 10) {
        const ReplayKeys k = sampleReplayKeys();
        const bool down = k.esc || k.enter || k.space;
        if (wasDown && !down && waited > 300)
            break;
        wasDown = down || (wasDown && waited <= 300);
        rest(10);
    }
}

} // namespace

void GameState::viewReplays() {
    const std::vector<std::string> files = listReplayFiles(replaysFolder);
    std::vector<std::string> lines;
    lines.reserve(files.size());
    for (const std::string& file : files) {
        Replay replay;
        const ReplayReadResult read = readReplayFile(replaysFolder + "/" + file, replay);
        lines.push_back(listLine(file, replay, read));
    }
    int selected = 0;
    int top = 0;
    ReplayKeys before = sampleReplayKeys();
    bool draw = true;
    while (!quitFlag.load()) {
        const ReplayKeys now = sampleReplayKeys();
        const int count = static_cast<int>(files.size());
        const int was = selected;
        if (now.up && !before.up)
            --selected;
        if (now.down && !before.down)
            ++selected;
        if (now.pgUp && !before.pgUp)
            selected -= LIST_ROWS;
        if (now.pgDn && !before.pgDn)
            selected += LIST_ROWS;
        selected = std::max(0, std::min(selected, count - 1));
        if (selected < top)
            top = selected;
        if (selected >= top + LIST_ROWS)
            top = selected - LIST_ROWS + 1;
        draw = draw || selected != was;
        if (before.esc && !now.esc)
            break;
        if (before.enter && !now.enter && count > 0) {
            Replay replay;
            const std::string path =
                replaysFolder + "/" + files[static_cast<std::size_t>(selected)];
            const ReplayReadResult read = readReplayFile(path, replay);
            if (!read.ok) {
                log(LOG_ERROR, "cannot play the replay " + path + ": " + read.text());
                showMessage("This replay cannot be read: " + read.text());
                holdUntilKey();
            } else {
                playReplay(replay);
            }
            draw = true;
            before = sampleReplayKeys();
            continue;
        }
        before = now;
        if (draw) {
            drawReplayList(files, lines, selected, top);
            draw = false;
        }
        rest(10);
    }
}

void GameState::drawReplayList(const std::vector<std::string>& files,
                               const std::vector<std::string>& lines, int selected, int top) {
    const int w = screenWidth();
    const int h = screenHeight();
    drawBackdrop();
    drawBox(w / 2, h / 2 - 20, 370, 170, colorWhite, colorGrey);
    textout_centre_ex(backbuffer, font, "--- REPLAYS ---", w / 2, h / 2 - 184, colorYellow,
                      colorNone);
    if (files.empty()) {
        textout_centre_ex(backbuffer, font, "No recordings yet: every match played is recorded.",
                          w / 2, h / 2 - 24, colorWhite, colorNone);
    }
    const int count = static_cast<int>(lines.size());
    for (int row = 0; row < LIST_ROWS && top + row < count; ++row) {
        const int i = top + row;
        textout_ex(backbuffer, font, lines[static_cast<std::size_t>(i)].c_str(), w / 2 - 360,
                   h / 2 - 168 + 10 * row, i == selected ? colorYellow : colorBlack, colorNone);
    }
    drawFooter("(up and down choose a recording, enter watches it; while watching: space pauses, "
               "left/right speed)",
               "(use escape key to go back)");
    presentBackbuffer();
}

bool GameState::playReplay(const Replay& replay) {
    // What the replay replaces for its length: the tuning, the arena, the names.
    const Constants ownConstants = constants;
    const std::string ownGreen = greenPlayerName;
    const std::string ownRed = redPlayerName;
    applyReplayStart(replay, constants, arena, world);
    greenPlayerName = replay.players[0].name;
    redPlayerName = replay.players[1].name;
    constants.reverseStereo = ownConstants.reverseStereo; // this computer's speakers

    world.resetTanks();
    bool ready = world.createShots();
    world.createParticles();
    MatchRun run;
    run.start(world);
    startReplayRandom(replay);
    dueTicks = 0;
    bool timerInstalled = false;
    if (ready) {
        timerInstalled =
            install_int_ex(matchTimerTick, matchTimerPeriod(constants.logicUpdatesPerSecond)) == 0;
        ready = timerInstalled;
    }

    ReplaySource greenSource(replay);
    ReplaySource redSource(replay);
    ReplayChecker checker(replay);
    int speed = NORMAL_SPEED;
    int quarters = 0;
    bool paused = false;
    bool ended = !ready;
    bool mismatch = false;
    std::int64_t done = 0;
    ReplayKeys before = sampleReplayKeys();
    bool draw = true;
    while (ready && !quitFlag.load()) {
        const ReplayKeys now = sampleReplayKeys();
        if (before.esc && !now.esc)
            break;
        if (now.space && !before.space && !ended) {
            paused = !paused;
            draw = true;
        }
        if (now.right && !before.right && speed + 1 < SPEED_COUNT) {
            ++speed;
            draw = true;
        }
        if (now.left && !before.left && speed > 0) {
            --speed;
            draw = true;
        }
        before = now;
        while (dueTicks > 0) {
            dueTicks.fetch_sub(1);
            if (paused || ended)
                continue;
            quarters += SPEED_QUARTERS[speed];
            while (quarters >= 4 && !ended) {
                quarters -= 4;
                driveUpdate(run, world, greenSource, redSource);
                if (!checker.check(done, world, run)) {
                    mismatch = true;
                    ended = true;
                }
                ++done;
                if (done >= replay.updates || run.finished()) {
                    ended = true;
                    if (soundEnabled())
                        sound.stopAll();
                }
                draw = true;
            }
        }
        if (mismatch)
            break;
        if (draw) {
            composeMatchFrame(run.matchOver, run.timeUp, run.winner);
            const int w = screenWidth();
            char status[64];
            std::snprintf(status, sizeof status, "REPLAY %s%s", SPEED_NAMES[speed],
                          paused ? "  PAUSED" : "");
            textout_centre_ex(backbuffer, font, ended ? "END OF REPLAY (press escape)" : status,
                              w / 2, 34, colorYellow, colorBlack);
            if (ended && !run.matchOver) {
                drawBox(w / 2, 60, 200, 12, colorWhite, colorGrey);
                const std::string text = replayResultText(replay);
                textout_centre_ex(backbuffer, font, text.c_str(), w / 2, 60, colorWhite, colorNone);
            }
            presentBackbuffer();
            draw = false;
        }
        rest(1);
    }

    if (soundEnabled())
        sound.stopAll();
    if (timerInstalled)
        remove_int(matchTimerTick);
    world.destroyStores();
    constants = ownConstants;
    greenPlayerName = ownGreen;
    redPlayerName = ownRed;
    if (!quitFlag.load())
        switchArena(0); // the menu's arena again
    if (!ready) {
        log(LOG_ERROR, "could not start the replay's match (memory or timer).");
        showMessage("! - The replay could not be started. - !");
        holdUntilKey();
        return false;
    }
    if (mismatch) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "This replay does not play as it was recorded (after update %lld).",
                      static_cast<long long>(checker.mismatchUpdate));
        log(LOG_ERROR, text);
        showMessage(text);
        holdUntilKey();
        return false;
    }
    return true;
}
