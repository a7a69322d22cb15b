// The network match, with one player on each computer; the network screen
// that starts it is NetworkLobbyScreen.cpp.
#include "control/BoundKeyboard.h"
#include "control/Pad.h"
#include "core/FieldEdit.h"
#include "core/Random.h"
#include "match/MatchResult.h"
#include "match/MatchRun.h"
#include "match/StateHash.h"
#include "net/EnetTransport.h"
#include "net/HostAddresses.h"
#include "net/NetLink.h"
#include "replay/ReplayRecorder.h"
#include "shell/AllegroKeys.h"
#include "shell/AllegroPads.h"
#include "shell/GameState.h"
#include "shell/GameStateMatch.h"
#include "shell/GameStateRender.h"

#include <allegro.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t millisecondsSince(Clock::time_point start) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The players' names as counted: added to this computer's register when
// new (both before either is looked up: adding may move the records).
void addMissing(Scoreboard& board, const std::string& name) {
    if (!name.empty() && !board.findPlayer(name))
        board.addPlayer(name);
}

// Records a network match's updates once they are final: with the controls
// the session last simulated them with (the agreed ones) and the state hashed
// when that simulation ran.
class FinalUpdateRecorder : public SessionObserver {
  public:
    FinalUpdateRecorder(ReplayRecorder& recorder, const RollbackSession& session)
        : recorder_(recorder), session_(session) {}
    void simulated(std::int64_t update, const MatchWorld& world, const MatchRun& run) override {
        hashes_[update % ROLLBACK_WINDOW] = matchStateHash(world, run);
    }
    void finalized(std::int64_t update) override {
        UpdateControls used;
        used.tank[0] = session_.usedControls(update, 0);
        used.tank[1] = session_.usedControls(update, 1);
        last_ = hashes_[update % ROLLBACK_WINDOW];
        recorder_.record(used, last_);
    }
    // The state hash after the last final update.
    std::uint64_t lastHash() const { return last_; }

  private:
    ReplayRecorder& recorder_;
    const RollbackSession& session_;
    std::uint64_t hashes_[ROLLBACK_WINDOW] = {};
    std::uint64_t last_ = 0;
};

} // namespace

void GameState::playNetworkMatch(NetLink& link) {
    const Clock::time_point start = Clock::now();
    repaint.invalidate();
    auto now = [&] { return millisecondsSince(start); };
    const StartMessage& agreed = link.match();

    // The host's match: its arena, the tuning values a match reads and its
    // generator. This computer keeps its screen and stereo settings; its
    // files are not changed.
    const Constants own = constants;
    constants = agreed.constants;
    constants.preferFullscreen = own.preferFullscreen;
    constants.preferredColorDepth = own.preferredColorDepth;
    constants.reverseStereo = own.reverseStereo;
    arena = agreed.arena;
    setGameRandomState(agreed.random);
    const std::string ownGreen = greenPlayerName;
    const std::string ownRed = redPlayerName;
    if (link.isHost())
        redPlayerName = link.partnerName();
    else
        greenPlayerName = link.partnerName();

    world.screenWidth = screenWidth();
    world.screenHeight = screenHeight();
    world.resetTanks();
    MatchRun run;
    bool ok = world.createShots();
    world.createParticles();
    run.start(world);
    sound.matchStarted();
    // Recorded like a local match, the other computer's tank as its driver.
    ReplayRecorder recorder;
    const int noComputers[2] = {-1, -1};
    beginRecording(recorder, noComputers, 0);
    recorder.replay().arenaName = link.arenaName();
    ReplayDriver& remote = recorder.replay().players[link.isHost() ? 1 : 0].driver;
    remote.kind = DRIVER_REMOTE;
    remote.label = "network";
    FinalUpdateRecorder finalUpdates(recorder, link.session());
    const int delay = link.roundTripMs() > 60 ? 1 : 0;
    if (!ok || !link.beginMatch(world, run, delay, &finalUpdates, now())) {
        log(LOG_ERROR, "network match could not start: " + link.message());
        link.leave(now());
    }

    KeyState keys;
    BoundKeyboard keyboard(controls);
    PadSnapshot pads[2];
    PadReader greenPad(controls);
    PadReader redPad(controls);
    const std::uint64_t periodUs =
        1000000u / static_cast<std::uint64_t>(constants.logicUpdatesPerSecond);
    std::uint64_t due = 0;
    bool left = false;
    while (link.state() == NetLink::State::Playing && !quitFlag) {
        link.pump(now());
        if (link.state() != NetLink::State::Playing)
            break;
        const std::uint64_t us = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
        if (us < due) {
            rest(1);
            continue;
        }
        // Either key set (from controls.cfg) and either pad drive this
        // computer's tank.
        if (link.wantsLocalControls()) {
            sampleKeyState(keys);
            keyboard.sample(keys);
            samplePads(pads, padCount);
            greenPad.sample(pads[0]);
            redPad.sample(pads[1]);
        }
        const TankControls mine =
            mergeControls(mergeControls(keyboard.controls(0), keyboard.controls(1)),
                          mergeControls(greenPad.controls(), redPad.controls()));
        if (link.step(mine, now())) {
            due += periodUs +
                   static_cast<std::uint64_t>(link.pacingMs(static_cast<int>(periodUs / 1000))) *
                       1000u;
            if (us > due + periodUs)
                due = us;
            drawMatchFrame(run.matchOver, run.timeUp, run.winner);
        } else {
            rest(1);
        }
        if (keyboard.released(KEYCODE_ESC)) {
            left = true;
            break;
        }
    }

    if (soundEnabled())
        sound.stopAll();
    const MatchResult result = matchResult(run, world);
    // The replay holds the final updates: all of a match played out, and on a
    // disagreement or a lost connection those both games agreed on, kept for
    // the bug report.
    if (recorder.replay().updates > 0) {
        const bool played = link.state() == NetLink::State::MatchOver;
        recorder.finish(finalUpdates.lastHash(), played ? result : MatchResult(),
                        quitFlag                                     ? ENDING_QUIT
                        : played && run.matchOver && run.runOut <= 0 ? ENDING_DECIDED
                                                                     : ENDING_STOPPED);
        saveRecording(recorder.replay());
    }
    if (link.state() == NetLink::State::MatchOver && result.over) {
        addMissing(scoreboard, greenPlayerName);
        addMissing(scoreboard, redPlayerName);
        countMatch(scoreboard.findPlayer(greenPlayerName), scoreboard.findPlayer(redPlayerName),
                   result.winner, result.flawless);
        saveScoreboard();
    } else if (left || quitFlag) {
        link.leave(now());
    } else {
        canvas_.showMessage(link.message());
    }
    constants = own;
    greenPlayerName = ownGreen;
    redPlayerName = ownRed;
    world.destroyStores();
    switchArena(0);
}
