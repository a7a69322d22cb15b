// The one match loop around a MatchSession, and the match between the chosen
// players on this computer.
#include "shell/GameStateMatch.h"
#include "core/Translate.h"

#include "ai/ComputerDriver.h"
#include "control/BoundKeyboard.h"
#include "control/Pad.h"
#include "control/PlayerSource.h"
#include "match/CatchUp.h"
#include "players/ComputerPlayers.h"
#include "replay/ReplayLibrary.h"
#include "screens/ScreenLayout.h"
#include "session/MatchSession.h"
#include "shell/AllegroKeys.h"
#include "shell/AllegroPads.h"
#include "shell/GameState.h"

#include <allegro.h>

#include <chrono>
#include <ctime>
#include <memory>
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

void MatchKind::draw(GameState& game, MatchSession& session) {
    game.drawMatchFrame(session.picture());
}

namespace {
std::int64_t clockMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void DueUpdates::startBatch() {
    limit_.startBatch(clockMicroseconds());
}

bool DueUpdates::endBatch(MatchSession& session) {
    if (quitFlag.load())
        return true;
    const CatchUpLimit::Verdict verdict = limit_.afterUpdate(clockMicroseconds());
    if (!verdict.stop)
        return false;
    const std::int32_t dropped = dueTicks.exchange(0);
    if (verdict.logDrop)
        game_.log(LOG_MSG, "the match cannot keep up with logicUpdatesPerSecond = " +
                               std::to_string(session.tuning().logicUpdatesPerSecond) + ": " +
                               std::to_string(dropped) +
                               " due updates dropped to draw a frame (logged once per match)");
    return true;
}

namespace {

// Allegro's timer at the match's logic rate, for as long as the loop runs.
class MatchTimer {
  public:
    explicit MatchTimer(std::int32_t rate) {
        dueTicks = 0;
        installed_ = install_int_ex(matchTimerTick, matchTimerPeriod(rate)) == 0;
    }
    ~MatchTimer() {
        if (installed_)
            remove_int(matchTimerTick);
    }
    MatchTimer(const MatchTimer&) = delete;
    MatchTimer& operator=(const MatchTimer&) = delete;
    bool installed() const { return installed_; }

  private:
    bool installed_ = false;
};

// Two tanks on this computer: each driven by its keys (from controls.cfg) and
// its pad, both sampled once per update, or by a computer opponent (a person
// alone against a computer drives with either key set and either pad). Every
// update that fell due, then one frame; ESC released ends the match after the
// update it was seen in. A batch that runs too long is cut short, so frames
// and the close button keep coming. Between batches the loop sleeps until the
// timer makes the next update due.
class LocalMatch : public MatchKind {
  public:
    LocalMatch(GameState& game, ControlSource& green, ControlSource& red)
        : game_(game), keyboard_(game.controls), greenPad_(game.controls), redPad_(game.controls),
          greenPlayer_(keyboard_, greenPad_), redPlayer_(keyboard_, redPad_),
          lonePlayer_(keyboard_, greenPad_, redPad_), green_(&green), red_(&red) {}
    // The players' own sources, for a tank without a computer: its own keys
    // and pad, or for a person alone either key set and either pad.
    ControlSource& player(int tank, bool alone) {
        if (alone)
            return lonePlayer_;
        return tank == 0 ? static_cast<ControlSource&>(greenPlayer_) : redPlayer_;
    }
    void drive(ControlSource& green, ControlSource& red) {
        green_ = &green;
        red_ = &red;
    }

    Next pass(MatchSession& session) override {
        MatchRun& run = session.run();
        if (run.finished())
            return Next::Stop;
        if (dueTicks.load() == 0)
            return Next::WaitTimer;
        bool drew = false; // an update ran and the match goes on
        due_.run(session, [&] {
            sampleKeyState(keys_);
            keyboard_.sample(keys_);
            samplePads(pads_, game_.padCount);
            greenPad_.sample(pads_[0]);
            redPad_.sample(pads_[1]);
            session.update(*green_, *red_);
            if (keyboard_.released(KEYCODE_ESC))
                run.stopRequested = true;
            drew = drew || !run.stopRequested;
            return !run.stopRequested;
        });
        return drew ? Next::Draw : Next::WaitTimer;
    }

  private:
    GameState& game_;
    KeyState keys_;
    BoundKeyboard keyboard_;
    PadSnapshot pads_[2];
    PadReader greenPad_;
    PadReader redPad_;
    PlayerSource greenPlayer_;
    PlayerSource redPlayer_;
    LonePlayerSource lonePlayer_;
    ControlSource* green_;
    ControlSource* red_;
    DueUpdates due_{game_};
};

} // namespace

MatchPlan GameState::matchPlan(const Constants& tuning, const Arena& matchArena,
                               const std::string& matchArenaName) const {
    MatchPlan plan;
    plan.tuning = tuning;
    plan.arena = matchArena;
    plan.arenaName = matchArenaName;
    // The simulation's W and H are those of the graphics mode (always 800 by 600).
    plan.screenWidth = screenWidth();
    plan.screenHeight = screenHeight();
    plan.date = replayDate(std::time(nullptr));
    return plan;
}

bool GameState::playMatch(MatchSession& session, MatchKind& kind) {
    repaint.invalidate();
    bool started = true;
    {
        std::unique_ptr<MatchTimer> timer;
        if (kind.timed()) {
            timer = std::make_unique<MatchTimer>(session.tuning().logicUpdatesPerSecond);
            started = timer->installed();
        }
        while (started && !quitFlag) {
            const MatchKind::Next next = kind.pass(session);
            if (next == MatchKind::Next::Stop)
                break;
            if (next == MatchKind::Next::Draw || next == MatchKind::Next::DrawNap)
                kind.draw(*this, session);
            if (next == MatchKind::Next::WaitTimer && dueTicks.load() == 0)
                dueTicks.wait(0);
            else if (next == MatchKind::Next::Nap || next == MatchKind::Next::DrawNap)
                rest(1);
        }
        if (soundEnabled())
            sound.stopAll();
    }
    return started;
}

bool GameState::closeMatch(MatchSession& session, bool played) {
    session.end(quitFlag, played);
    if (const Replay* replay = session.recording())
        saveRecording(*replay);
    if (!session.countResult(scoreboard))
        return false;
    saveScoreboard();
    return true;
}

void GameState::runMatch() {
    runMatch(LocalSides{greenPlayerName, redPlayerName, false});
}

void GameState::runMatch(const LocalSides& sides) {
    const std::string arenaName = arenas_.currentName();
    // The computers' own random stream gets a new seed every match.
    static std::uint32_t matchesStarted = 0;
    const std::uint32_t seed =
        static_cast<std::uint32_t>(std::time(nullptr)) + 7919u * ++matchesStarted;
    const int levels[2] = {computerPlayerLevel(sides.green), computerPlayerLevel(sides.red)};
    MatchPlan plan = matchPlan(constants, arena, arenaName);
    plan.sides[0].name = sides.green;
    plan.sides[1].name = sides.red;
    for (int tank = 0; tank < 2; ++tank)
        if (levels[tank] >= 0)
            plan.sides[tank].driver =
                computerDriverRecord(static_cast<AiLevel>(levels[tank]), seed, tank);

    MatchSession session(world, plan);
    const MatchStartCheck check = session.start();
    if (!check.startCells) {
        log(LOG_ERROR,
            "the map files\"" + arenaName + "\" is missing at least one tank start position!");
        canvas_.showMessage(tr(MatchTextLayout::NO_START_CELLS));
    }
    if (!check.shots) {
        log(LOG_ERROR, "could not start match, not enough memory for shots.");
        canvas_.showMessage(tr(MatchTextLayout::NO_SHOT_STORE));
    }
    if (!check.particles)
        log(LOG_ERROR,
            "not enough memory for particles, try reducing maxParticles in 'constants.cfg'");

    if (check.ready()) {
        ComputerDriver greenDriver(static_cast<AiLevel>(levels[0] < 0 ? 0 : levels[0]),
                                   computerDriverSeed(seed, 0));
        ComputerDriver redDriver(static_cast<AiLevel>(levels[1] < 0 ? 0 : levels[1]),
                                 computerDriverSeed(seed, 1));
        IdleControlSource idle;
        LocalMatch local(*this, idle, idle);
        local.drive(levels[0] >= 0 ? static_cast<ControlSource&>(greenDriver)
                                   : local.player(0, sides.alone),
                    levels[1] >= 0 ? static_cast<ControlSource&>(redDriver)
                                   : local.player(1, sides.alone));
        if (!playMatch(session, local)) {
            log(LOG_ERROR, "can't start match, interrupt handler failed.");
            session.run().stopRequested = true;
            session.discardRecording();
        }
    }
    closeMatch(session);
    if (!quitFlag)
        switchArena(0);
}

void GameState::saveRecording(const Replay& replay) {
    std::string name;
    std::string why;
    if (saveReplay(replaysFolder, replay, &name, &why))
        log(LOG_OK, "match recorded: " + replaysFolder + "/" + name);
    else {
        log(LOG_ERROR, "could not record the match: " + why);
        canvas_.showMessage(tr(MatchTextLayout::REPLAY_NOT_SAVED));
    }
}
