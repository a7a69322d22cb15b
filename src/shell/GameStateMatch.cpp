// The match between the players on this computer as a screen of the screen
// loop, the due updates every timed match runs in batches, and the end of
// every match: its recording saved and its result counted.
#include "shell/GameStateMatch.h"

#include "control/PlayerSource.h"
#include "core/Translate.h"
#include "players/ComputerPlayers.h"
#include "replay/ReplayLibrary.h"
#include "results/ResultsScreen.h"
#include "screens/ScreenLayout.h"
#include "session/MatchSession.h"
#include "session/MatchSources.h"
#include "shell/GameState.h"
#include "shell/Platform.h"
#include "shell/Screens.h"

#include <ctime>
#include <memory>
#include <string>

DueUpdates::DueUpdates(GameState& game, MatchSession& session)
    : game_(game), session_(session),
      clock_(session.tuning().logicUpdatesPerSecond, game.platform().nowMicroseconds()) {
    limit_.startMatch();
}

bool DueUpdates::due() {
    return clock_.due(game_.platform().nowMicroseconds()) > 0;
}

void DueUpdates::skip() {
    clock_.drop(game_.platform().nowMicroseconds());
}

void DueUpdates::startBatch() {
    limit_.startBatch(static_cast<std::int64_t>(game_.platform().nowMicroseconds()));
}

bool DueUpdates::endBatch() {
    if (quitFlag.load())
        return true;
    const std::uint64_t now = game_.platform().nowMicroseconds();
    const CatchUpLimit::Verdict verdict = limit_.afterUpdate(static_cast<std::int64_t>(now));
    if (!verdict.stop)
        return false;
    const std::int64_t dropped = clock_.drop(now);
    if (verdict.logDrop)
        game_.log(LOG_MSG, "the match cannot keep up with logicUpdatesPerSecond = " +
                               std::to_string(session_.tuning().logicUpdatesPerSecond) + ": " +
                               std::to_string(dropped) +
                               " due updates dropped to draw a frame (logged once per match)");
    return true;
}

namespace {

// Two tanks on this computer: each driven by its keys (from controls.cfg) and
// its pad, both sampled once per update, or by a computer opponent (a person
// alone against a computer drives with either key set and either pad). Every
// update that fell due, then one frame. ESC released once asks (a line under
// the clock for five seconds) and a second ESC in that time ends the match
// after the update it was seen in, counted for nobody; in the run-out one ESC
// ends the run-out. A batch that runs too long is cut short, so frames and
// the close button keep coming. Between batches the loop waits until the next
// update falls due. A decided match goes on to the results screen, whose
// ENTER plays the same match again here.
class LocalMatchPainter : public Screen {
  public:
    LocalMatchPainter(GameState& game, const LocalSides& sides)
        : game_(game), sides_(sides), controls_(game.bindings()) {}

    bool open(const ScreenKeys&) override { return startMatch(); }

    void resumed(const ScreenKeys&) override {
        if (!showingResults_)
            return;
        showingResults_ = false;
        if (!rematch_ || quitFlag || !startMatch())
            leaving_ = true;
    }

  private:
    bool startMatch() {
        leaveAskedUntil_ = -1;
        const std::string arenaName = game_.arenas().currentName();
        // The computers' own random stream gets a new seed every match.
        static std::uint32_t matchesStarted = 0;
        const std::uint32_t seed =
            localMatchSeed(game_.platform().nowMicroseconds(), ++matchesStarted);
        const int levels[2] = {computerPlayerLevel(sides_.green), computerPlayerLevel(sides_.red)};
        MatchPlan plan = game_.matchPlan(game_.stage().tuning(), game_.stage().arena(), arenaName);
        plan.sides[0].name = sides_.green;
        plan.sides[1].name = sides_.red;
        for (int tank = 0; tank < 2; ++tank)
            if (levels[tank] >= 0)
                plan.sides[tank].driver =
                    computerDriverRecord(static_cast<AiLevel>(levels[tank]), seed, tank);

        session_ = std::make_unique<MatchSession>(game_.stage().world(), plan);
        const MatchStartCheck check = session_->start();
        if (!check.startCells) {
            game_.log(LOG_ERROR, "the map files\"" + arenaName +
                                     "\" is missing at least one tank start position!");
            game_.canvas().showMessage(tr(MatchTextLayout::NO_START_CELLS));
        }
        if (!check.shots) {
            game_.log(LOG_ERROR, "could not start match, not enough memory for shots.");
            game_.canvas().showMessage(tr(MatchTextLayout::NO_SHOT_STORE));
        }
        if (!check.particles)
            game_.log(LOG_ERROR, "not enough memory for particles, try reducing maxParticles in "
                                 "'constants.cfg'");
        if (!check.ready()) {
            finish();
            return false;
        }
        sources_ = makeSources(session_->plan(), &controls_.player(0, sides_.alone),
                               &controls_.player(1, sides_.alone));
        game_.repaint().invalidate();
        due_ = std::make_unique<DueUpdates>(game_, *session_);
        game_.playMusic(GameState::Music::Match);
        return true;
    }

  public:
    ScreenStep pass(const ScreenKeys&) override {
        if (leaving_ || !session_)
            return ScreenStep::close();
        MatchRun& run = session_->run();
        const std::int64_t askFor =
            5 * static_cast<std::int64_t>(session_->tuning().logicUpdatesPerSecond);
        bool drew = false; // an update ran and the match goes on
        due_->run([&] {
            KeyState keys;
            PadSnapshot pads[2];
            game_.platform().keyState(keys);
            game_.platform().pads(pads);
            controls_.sample(keys, pads);
            session_->update(sources_[0], sources_[1]);
            if (controls_.released(KEYCODE_ESC)) {
                if (run.matchOver || run.updates <= leaveAskedUntil_)
                    run.stopRequested = true;
                else
                    leaveAskedUntil_ = run.updates + askFor;
            }
            drew = drew || !run.stopRequested;
            return !run.stopRequested;
        });
        if (drew) {
            MatchPicture picture = session_->picture();
            const bool asking = !run.matchOver && run.updates <= leaveAskedUntil_;
            picture.hint = run.matchOver ? MatchTextLayout::RUN_OUT_HINT
                           : asking      ? MatchTextLayout::LEAVE_QUESTION
                                         : MatchTextLayout::MATCH_HINT;
            picture.question = asking;
            game_.drawMatchFrame(picture);
        }
        if (!run.finished())
            return ScreenStep::stay();
        if (game_.soundEnabled())
            game_.stage().sound().stopAll();
        const bool decided = !run.stopRequested || run.matchOver;
        finish();
        if (!decided || quitFlag || !report_.result.over)
            return ScreenStep::close();
        showingResults_ = true;
        return ScreenStep::open(resultsScreen(game_, report_, ResultsKind::Local, &rematch_));
    }

    // The match's keys are its own: no menu sounds.
    bool menuSounds() const override { return false; }

    ScreenWait wait() const override { return due_ ? due_->wait() : ScreenWait::milliseconds(10); }

    void close() override {
        if (!session_)
            return;
        if (game_.soundEnabled())
            game_.stage().sound().stopAll();
        finish();
    }

  private:
    // However the match ends: the session closed (its report kept for the
    // results screen) and the menu's arena back unless the game quits.
    void finish() {
        game_.closeMatch(*session_);
        report_ = matchReport(*session_);
        due_.reset();
        session_.reset();
        if (!quitFlag) {
            game_.switchArena(0);
            game_.playMusic(GameState::Music::Menu);
        }
    }

    GameState& game_;
    LocalSides sides_;
    LocalControls controls_;
    std::unique_ptr<MatchSession> session_;
    MatchSources sources_;
    std::unique_ptr<DueUpdates> due_;
    // The update up to which a first ESC's question stands (-1: not asked).
    std::int64_t leaveAskedUntil_ = -1;
    MatchReport report_;
    bool showingResults_ = false;
    bool rematch_ = false;
    bool leaving_ = false;
};

} // namespace

std::unique_ptr<Screen> localMatchScreen(GameState& game, const LocalSides& sides) {
    return std::make_unique<LocalMatchPainter>(game, sides);
}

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

bool GameState::closeMatch(MatchSession& session, bool played) {
    session.end(quitFlag, played);
    if (const Replay* replay = session.recording())
        saveRecording(*replay);
    if (!session.countResult(roster_.board()))
        return false;
    sitting_.count(session.name(0), session.name(1), session.result().winner);
    saveScoreboard();
    return true;
}

void GameState::saveRecording(const Replay& replay) {
    std::string name;
    std::string why;
    if (saveReplay(replaysFolder_, replay, &name, &why))
        log(LOG_OK, "match recorded: " + replaysFolder_ + "/" + name);
    else {
        log(LOG_ERROR, "could not record the match: " + why);
        canvas_.showMessage(tr(MatchTextLayout::REPLAY_NOT_SAVED));
    }
}
