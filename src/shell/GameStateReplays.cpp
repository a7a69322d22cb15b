// The playback of a recorded match in the match view with its sounds (pause,
// five speeds) as a screen of the screen loop, and the replay messages. The
// list is ReplayListScreen.cpp. Watching changes nothing in players.fvs.
#include "replay/ReplayLibrary.h"
#include "replay/ReplaySource.h"
#include "results/ResultsScreen.h"
#include "screens/ScreenLayout.h"
#include "session/MatchSession.h"
#include "session/Pacing.h"
#include "shell/GameState.h"
#include "shell/GameStateMatch.h"
#include "shell/Platform.h"
#include "shell/Screens.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// A replay being watched: its sources and the check of its recorded states,
// at the speed the keys choose (SPACE pauses, LEFT and RIGHT change the
// speed), with the status line and the way out over the picture. ESC leaves;
// at the end ENTER shows the results of what was watched.
class ReplayScreen : public Screen {
  public:
    ReplayScreen(GameState& game, const Replay& replay)
        : game_(game), replay_(replay), green_(replay_), red_(replay_), checker_(replay_) {}

    bool open(const ScreenKeys& keys) override {
        // The replay's tuning (with this computer's speakers), arena, screen,
        // generator and names, for as long as it plays.
        MatchPlan plan = replayMatchPlan(replay_);
        plan.tuning = withOwnSettings(replay_.constants, game_.constants);
        session_ = std::make_unique<MatchSession>(game_.world, plan);
        if (!session_->start().shots) {
            session_.reset();
            if (!quitFlag.load())
                game_.switchArena(0); // the menu's arena again
            game_.log(LOG_ERROR, "could not start the replay's match (memory or timer).");
            game_.holdReplayMessage("! - The replay could not be started. - !");
            return false;
        }
        keys_.sample(keys);
        escKeys_.sample(keys);
        game_.repaint.invalidate();
        due_ = std::make_unique<DueUpdates>(game_, *session_);
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        keys_.sample(keys);
        if (keys_.released(&ScreenKeys::esc) || resultsShown_)
            return ScreenStep::close();
        if (keys_.released(&ScreenKeys::enter) && ended_ && !mismatch_) {
            resultsShown_ = true;
            MatchReport report = matchReport(*session_);
            report.result = matchResult(session_->run(), session_->world());
            return ScreenStep::open(resultsScreen(game_, report, ResultsKind::Recording));
        }
        if (keys_.pressed(&ScreenKeys::space) && !ended_) {
            pace_.togglePause();
            draw_ = true;
        }
        if (keys_.pressed(&ScreenKeys::right) && pace_.faster())
            draw_ = true;
        if (keys_.pressed(&ScreenKeys::left) && pace_.slower())
            draw_ = true;
        if (ended_ || pace_.paused())
            due_->skip(); // nothing would run
        else
            // A batch answers ESC at once, however many updates are due (a
            // recording may ask for any logic rate).
            due_->run([&] {
                escKeys_.sample(game_.platform().screenKeys());
                if (escKeys_.released(&ScreenKeys::esc)) {
                    left_ = true;
                    return false;
                }
                for (int n = pace_.tick(); n > 0 && !ended_; --n)
                    update();
                return !ended_;
            });
        if (left_ || mismatch_)
            return ScreenStep::close();
        if (draw_)
            draw();
        draw_ = false;
        return ScreenStep::stay();
    }

    // Until the next update falls due, looking at the keys at least every
    // 10 ms.
    ScreenWait wait() const override {
        const std::uint64_t soon = game_.platform().nowMicroseconds() + 10000u;
        if (ended_ || pace_.paused())
            return ScreenWait::untilTime(soon);
        return ScreenWait::untilTime(std::min(soon, due_->wait().microseconds));
    }

    void close() override {
        if (game_.soundEnabled())
            game_.sound.stopAll();
        due_.reset();
        session_.reset();
        if (!quitFlag.load())
            game_.switchArena(0); // the menu's arena again
        if (mismatch_) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "This replay does not play as it was recorded (after update %lld).",
                          static_cast<long long>(checker_.mismatchUpdate));
            game_.log(LOG_ERROR, text);
            game_.holdReplayMessage(text);
        }
    }

  private:
    void update() {
        session_->update(green_, red_);
        if (!checker_.check(done_, session_->world(), session_->run())) {
            mismatch_ = true;
            ended_ = true;
        }
        ++done_;
        if (done_ >= replay_.updates || session_->run().finished()) {
            ended_ = true;
            if (game_.soundEnabled())
                game_.sound.stopAll();
        }
        draw_ = true;
    }

    // The whole picture, the status line over it and, at an end the
    // recording reached before the match's, the recorded result.
    void draw() {
        const MatchRun& run = session_->run();
        Canvas& canvas = game_.canvas();
        const Palette& c = game_.palette();
        MatchPicture picture = session_->picture();
        picture.hint = MatchTextLayout::PLAYBACK_HINT;
        game_.matchView().drawWhole(picture);
        char status[64];
        canvas.write(ReplaysLayout::STATUS, pace_.statusLine(ended_, status, sizeof status),
                     c.yellow, c.black);
        if (ended_ && !run.matchOver) {
            canvas.box(MatchTextLayout::RESULT_BOX, c.white, c.grey);
            canvas.write(MatchTextLayout::RESULT, replayResultText(replay_), c.white, c.none);
        }
        canvas.present();
    }

    GameState& game_;
    const Replay replay_;
    ReplaySource green_;
    ReplaySource red_;
    ReplayChecker checker_;
    std::unique_ptr<MatchSession> session_;
    std::unique_ptr<DueUpdates> due_;
    KeyEdges keys_;    // the pass's keys: pause, speed, ESC
    KeyEdges escKeys_; // ESC, looked for after every due update too
    ReplayPace pace_;
    bool ended_ = false;
    bool mismatch_ = false;
    bool left_ = false;
    bool resultsShown_ = false; // ENTER at the end opened them: back to the list after
    bool draw_ = true;
    std::int64_t done_ = 0;
};

} // namespace

std::unique_ptr<Screen> replayScreen(GameState& game, const Replay& replay) {
    return std::make_unique<ReplayScreen>(game, replay);
}

void GameState::holdReplayMessage(const std::string& text) {
    canvas_.holdMessage(HeldBand{text, 6000, HeldBand::Until::EscEnterOrSpace});
}
