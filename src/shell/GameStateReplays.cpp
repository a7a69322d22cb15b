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

// Waits until ESC, ENTER or SPACE is pressed and released, or six seconds
// pass, so a message can be read.
void holdUntilKey() {
    KeyEdges keys;
    keys.sample(sampleScreenKeys());
    for (int waited = 0; waited < 6000 && !quitFlag.load(); waited += 10) {
        rest(10);
        keys.sample(sampleScreenKeys());
        if (keys.released(&ScreenKeys::esc) || keys.released(&ScreenKeys::enter) ||
            keys.released(&ScreenKeys::space))
            break;
    }
}

} // namespace

void GameState::showReplayMessage(const std::string& text) {
    const int hold = messageMilliseconds;
    messageMilliseconds = 0;
    showMessage(text);
    messageMilliseconds = hold;
    holdUntilKey();
}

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
    KeyEdges keys;
    keys.sample(sampleScreenKeys());
    bool draw = true;
    while (!quitFlag.load()) {
        keys.sample(sampleScreenKeys());
        const int count = static_cast<int>(files.size());
        const int was = selected;
        if (keys.pressed(&ScreenKeys::up))
            --selected;
        if (keys.pressed(&ScreenKeys::down))
            ++selected;
        if (keys.pressed(&ScreenKeys::pgUp))
            selected -= LIST_ROWS;
        if (keys.pressed(&ScreenKeys::pgDn))
            selected += LIST_ROWS;
        selected = std::max(0, std::min(selected, count - 1));
        if (selected < top)
            top = selected;
        if (selected >= top + LIST_ROWS)
            top = selected - LIST_ROWS + 1;
        draw = draw || selected != was;
        if (keys.released(&ScreenKeys::esc))
            break;
        if (keys.released(&ScreenKeys::enter) && count > 0) {
            Replay replay;
            const std::string path =
                replaysFolder + "/" + files[static_cast<std::size_t>(selected)];
            const ReplayReadResult read = readReplayFile(path, replay);
            if (!read.ok) {
                log(LOG_ERROR, "cannot play the replay " + path + ": " + read.text());
                showReplayMessage("This replay cannot be read: " + read.text());
            } else {
                playReplay(replay);
            }
            draw = true;
            keys.reset(); // the playback had the keys
            keys.sample(sampleScreenKeys());
            continue;
        }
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
    drawFooter("(up/down choose a recording, enter watches it; watching: space pauses, "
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
    KeyEdges keys;
    keys.sample(sampleScreenKeys());
    bool draw = true;
    while (ready && !quitFlag.load()) {
        keys.sample(sampleScreenKeys());
        if (keys.released(&ScreenKeys::esc))
            break;
        if (keys.pressed(&ScreenKeys::space) && !ended) {
            paused = !paused;
            draw = true;
        }
        if (keys.pressed(&ScreenKeys::right) && speed + 1 < SPEED_COUNT) {
            ++speed;
            draw = true;
        }
        if (keys.pressed(&ScreenKeys::left) && speed > 0) {
            --speed;
            draw = true;
        }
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
        showReplayMessage("! - The replay could not be started. - !");
        return false;
    }
    if (mismatch) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "This replay does not play as it was recorded (after update %lld).",
                      static_cast<long long>(checker.mismatchUpdate));
        log(LOG_ERROR, text);
        showReplayMessage(text);
        return false;
    }
    return true;
}
