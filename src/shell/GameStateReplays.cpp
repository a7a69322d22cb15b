// The playback of a recorded match in the match view with its sounds (pause,
// five speeds), and the replay messages. The list is ReplayListScreen.cpp.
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

// Playback speeds in quarter updates per logic tick: 1/4x, 1/2x, 1x, 2x, 4x.
constexpr int SPEED_QUARTERS[] = {1, 2, 4, 8, 16};
constexpr const char* SPEED_NAMES[] = {"1/4x", "1/2x", "1x", "2x", "4x"};
constexpr int NORMAL_SPEED = 2;
constexpr int SPEED_COUNT = 5;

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
    canvas_.showMessage(text, 0);
    holdUntilKey();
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
            textout_centre_ex(canvas_.bitmap(), font,
                              ended ? "END OF REPLAY (press escape)" : status, w / 2, 34,
                              palette().yellow, palette().black);
            if (ended && !run.matchOver) {
                canvas_.box(w / 2, 60, 200, 12, palette().white, palette().grey);
                const std::string text = replayResultText(replay);
                textout_centre_ex(canvas_.bitmap(), font, text.c_str(), w / 2, 60, palette().white,
                                  palette().none);
            }
            canvas_.present();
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
