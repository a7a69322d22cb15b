// runMatch: the timed match loop around the shared logic update, and the
// counting of the result when the match is over.
#include "shell/GameStateMatch.h"

#include "ai/ComputerDriver.h"
#include "control/BoundKeyboard.h"
#include "control/Pad.h"
#include "control/PlayerSource.h"
#include "match/CatchUp.h"
#include "match/MatchResult.h"
#include "match/MatchRun.h"
#include "net/Protocol.h" // GAME_VERSION
#include "players/ComputerPlayers.h"
#include "replay/ReplayLibrary.h"
#include "replay/ReplayRecorder.h"
#include "shell/AllegroKeys.h"
#include "shell/AllegroPads.h"
#include "shell/GameState.h"

#include <allegro.h>

#include <chrono>
#include <ctime>
#include <string>

std::atomic<std::int32_t> dueTicks{0};

void matchTimerTick() {
    dueTicks.fetch_add(1);
    dueTicks.notify_one();
}

long matchTimerPeriod(std::int32_t logicUpdatesPerSecond) {
    if (logicUpdatesPerSecond <= 0)
        return 1;
    const long period = BPS_TO_TIMER(static_cast<long>(logicUpdatesPerSecond));
    return period > 0 ? period : 1;
}

namespace {
std::int64_t clockMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void GameState::runMatch() {
    MatchRun run;
    run.start(world);
    repaint.invalidate();
    dueTicks = 0;
    sound.matchStarted();
    bool timerInstalled = false;

    // The simulation's W and H are those of the graphics mode (always 800 by 600).
    world.screenWidth = screenWidth();
    world.screenHeight = screenHeight();

    // Start checks. The stores are made even when the arena is unusable, so
    // the end steps below are the same for every way out.
    if (!arena.hasStartCells()) {
        const std::string name =
            currentArena >= 0 && currentArena < static_cast<int>(arenaNames.size())
                ? arenaNames[currentArena]
                : std::string();
        log(LOG_ERROR,
            "the map files\"" + name + "\" is missing at least one tank start position!");
        canvas_.showMessage("The selected battle arena is missing start position(s)!");
        run.stopRequested = true;
    }
    if (!world.createShots()) {
        log(LOG_ERROR, "could not start match, not enough memory for shots.");
        canvas_.showMessage("! - Error allocating memory for shots. Sorry. - !");
        run.stopRequested = true;
    }
    if (!world.createParticles())
        log(LOG_ERROR,
            "not enough memory for particles, try reducing maxParticles in 'constants.cfg'");
    if (!run.stopRequested) {
        if (install_int_ex(matchTimerTick, matchTimerPeriod(constants.logicUpdatesPerSecond)) !=
            0) {
            log(LOG_ERROR, "can't start match, interrupt handler failed.");
            run.stopRequested = true;
        } else {
            timerInstalled = true;
        }
    }

    // Each tank is driven by its keys (from controls.cfg) and its pad, both
    // sampled once per update, or by a computer opponent when its player is
    // one. The computers' own random stream gets a new seed every match.
    KeyState keys;
    BoundKeyboard keyboard(controls);
    PadSnapshot pads[2];
    PadReader greenPad(controls);
    PadReader redPad(controls);
    PlayerSource greenPlayer(keyboard, greenPad);
    PlayerSource redPlayer(keyboard, redPad);
    static std::uint32_t matchesStarted = 0;
    const std::uint32_t seed =
        static_cast<std::uint32_t>(std::time(nullptr)) + 7919u * ++matchesStarted;
    const int greenLevel = computerPlayerLevel(greenPlayerName);
    const int redLevel = computerPlayerLevel(redPlayerName);
    ComputerDriver greenDriver(static_cast<AiLevel>(greenLevel < 0 ? 0 : greenLevel),
                               computerDriverSeed(seed, 0));
    ComputerDriver redDriver(static_cast<AiLevel>(redLevel < 0 ? 0 : redLevel),
                             computerDriverSeed(seed, 1));
    ControlSource& greenSource =
        greenLevel >= 0 ? static_cast<ControlSource&>(greenDriver) : greenPlayer;
    ControlSource& redSource = redLevel >= 0 ? static_cast<ControlSource&>(redDriver) : redPlayer;

    // Every match that starts is recorded, from the state just before its
    // first update.
    ReplayRecorder recorder;
    if (!run.stopRequested) {
        const int levels[2] = {greenLevel, redLevel};
        beginRecording(recorder, levels, seed);
    }

    // The loop: every update that fell due, then one frame. ESC released
    // ends the match after the update it was seen in. A batch that runs too
    // long is cut short, so frames and the close button keep coming. Between
    // batches the loop sleeps until the timer makes the next update due (the
    // timer runs for as long as the loop does, so the sleep is never longer
    // than one period, and the close button is seen on the next pass).
    CatchUpLimit catchUp;
    catchUp.startMatch();
    while (!run.stopRequested) {
        if (quitFlag || run.finished())
            break;
        if (dueTicks.load() == 0) {
            dueTicks.wait(0);
            continue;
        }
        bool drew = false;
        catchUp.startBatch(clockMicroseconds());
        while (dueTicks > 0) {
            sampleKeyState(keys);
            keyboard.sample(keys);
            samplePads(pads, padCount);
            greenPad.sample(pads[0]);
            redPad.sample(pads[1]);
            const UpdateControls used = driveUpdate(run, world, greenSource, redSource);
            if (keyboard.released(KEYCODE_ESC))
                run.stopRequested = true;
            recorder.record(used, world, run);
            dueTicks.fetch_sub(1);
            if (run.stopRequested)
                break;
            drew = true;
            const CatchUpLimit::Verdict verdict = catchUp.afterUpdate(clockMicroseconds());
            if (verdict.stop) {
                const std::int32_t dropped = dueTicks.exchange(0);
                if (verdict.logDrop)
                    log(LOG_MSG, "the match cannot keep up with logicUpdatesPerSecond = " +
                                     std::to_string(constants.logicUpdatesPerSecond) + ": " +
                                     std::to_string(dropped) +
                                     " due updates dropped to draw a frame (logged once per "
                                     "match)");
                break;
            }
        }
        if (drew)
            drawMatchFrame(run.matchOver, run.timeUp, run.winner);
    }

    // End steps, also after a failed start.
    if (soundEnabled())
        sound.stopAll();
    if (timerInstalled)
        remove_int(matchTimerTick);
    if (recorder.recording()) {
        recorder.finish(world, run,
                        quitFlag                           ? ENDING_QUIT
                        : run.matchOver && run.runOut <= 0 ? ENDING_DECIDED
                                                           : ENDING_STOPPED);
        saveRecording(recorder.replay());
    }
    const MatchResult result = matchResult(run, world);
    if (result.over) {
        // A computer opponent's record is made with its first result.
        countMatch(recordForResult(scoreboard, greenPlayerName),
                   recordForResult(scoreboard, redPlayerName), result.winner, result.flawless);
        saveScoreboard();
    }
    if (!quitFlag)
        switchArena(0);
    world.destroyStores();
}

void GameState::beginRecording(ReplayRecorder& recorder, const int computerLevels[2],
                               std::uint32_t seed) {
    recorder.begin(world);
    Replay& replay = recorder.replay();
    replay.gameVersion = GAME_VERSION;
    replay.date = replayDate(std::time(nullptr));
    replay.arenaName = currentArena >= 0 && currentArena < static_cast<int>(arenaNames.size())
                           ? arenaNames[currentArena]
                           : std::string();
    replay.players[0].name = greenPlayerName;
    replay.players[1].name = redPlayerName;
    for (int tank = 0; tank < 2; ++tank) {
        ReplayDriver& driver = replay.players[tank].driver;
        driver = ReplayDriver(); // on this computer's keyboard
        if (computerLevels[tank] >= 0) {
            driver.kind = DRIVER_COMPUTER;
            driver.label = aiLevelName(static_cast<AiLevel>(computerLevels[tank]));
            driver.seed = computerDriverSeed(seed, tank);
        }
    }
}

void GameState::saveRecording(const Replay& replay) {
    std::string name;
    std::string why;
    if (saveReplay(replaysFolder, replay, &name, &why))
        log(LOG_OK, "match recorded: " + replaysFolder + "/" + name);
    else
        log(LOG_ERROR, "could not record the match: " + why);
}
