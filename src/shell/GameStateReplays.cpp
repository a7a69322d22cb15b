// The playback of a recorded match in the match view with its sounds (pause,
// five speeds) as a screen of the screen loop, and the replay messages. The
// list is ReplayListScreen.cpp. Watching changes nothing in players.fvs.
#include "core/Translate.h"
#include "replay/ReplayLibrary.h"
#include "results/ResultsScreen.h"
#include "screens/ScreenLayout.h"
#include "session/MatchSession.h"
#include "session/ReplayPlayback.h"
#include "shell/GameState.h"
#include "shell/GameStateMatch.h"
#include "shell/Platform.h"
#include "shell/Screens.h"

#include <algorithm>
#include <memory>

namespace {

// A replay being watched (ReplayPlayback decides): every tick that fell due
// at the recording's logic rate, one frame of the whole picture with the
// status line and the way out over it, and the sound stopped at the end;
// there ENTER shows the results of what was watched.
class ReplayPainter : public Screen {
  public:
    ReplayPainter(GameState& game, const Replay& replay) : game_(game), replay_(replay) {}

    bool open(const ScreenKeys& keys) override {
        // The replay's tuning (with this computer's speakers), arena, screen,
        // generator and names, for as long as it plays.
        MatchPlan plan = replayMatchPlan(replay_);
        plan.tuning = withOwnSettings(replay_.constants, game_.stage().tuning());
        session_ = std::make_unique<MatchSession>(game_.stage().world(), plan);
        if (!session_->start().shots) {
            session_.reset();
            if (!quitFlag.load())
                game_.switchArena(0); // the menu's arena again
            game_.log(LOG_ERROR, "could not start the replay's match (memory or timer).");
            game_.holdReplayMessage(tr(ReplayPlayback::NOT_STARTED));
            return false;
        }
        playback_ = std::make_unique<ReplayPlayback>(replay_, *session_);
        playback_->open(keys);
        game_.repaint().invalidate();
        game_.playMusic(GameState::Music::Match);
        due_ = std::make_unique<DueUpdates>(game_, *session_);
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        enterKeys_.sample(keys);
        if (resultsShown_ || playback_->pass(keys).leave)
            return ScreenStep::close();
        if (enterKeys_.released(&ScreenKeys::enter) && playback_->ended() &&
            playback_->playsAsRecorded()) {
            resultsShown_ = true;
            MatchReport report = matchReport(*session_);
            report.result = matchResult(session_->run(), session_->world());
            return ScreenStep::open(resultsScreen(game_, report, ResultsKind::Recording));
        }
        bool left = false;
        if (!playback_->running())
            due_->skip(); // nothing would run
        else
            due_->run([&] {
                if (playback_->leaving(game_.platform().screenKeys())) {
                    left = true;
                    return false;
                }
                if (playback_->tick() && game_.soundEnabled())
                    game_.stage().sound().stopAll();
                return !playback_->ended();
            });
        if (left || !playback_->playsAsRecorded())
            return ScreenStep::close();
        if (playback_->takeDraw())
            draw();
        return ScreenStep::stay();
    }

    // Until the next tick falls due, looking at the keys at least every
    // 10 ms.
    // The match's keys are its own: no menu sounds.
    bool menuSounds() const override { return false; }

    ScreenWait wait() const override {
        const std::uint64_t soon = game_.platform().nowMicroseconds() + 10000u;
        if (!playback_->running())
            return ScreenWait::untilTime(soon);
        return ScreenWait::untilTime(std::min(soon, due_->wait().microseconds));
    }

    void close() override {
        if (game_.soundEnabled())
            game_.stage().sound().stopAll();
        const bool asRecorded = playback_->playsAsRecorded();
        const std::string message = playback_->mismatchMessage();
        const std::string shown = playback_->shownMismatchMessage();
        playback_.reset();
        due_.reset();
        session_.reset();
        if (!quitFlag.load()) {
            game_.switchArena(0); // the menu's arena again
            game_.playMusic(GameState::Music::Menu);
        }
        if (!asRecorded) {
            game_.log(LOG_ERROR, message);
            game_.holdReplayMessage(shown);
        }
    }

  private:
    // The whole picture, the status line over it and, at an end the
    // recording reached before the match's, the recorded result.
    void draw() {
        Canvas& canvas = game_.canvas();
        const Palette& c = game_.palette();
        MatchPicture picture = session_->picture();
        picture.hint = MatchTextLayout::PLAYBACK_HINT;
        game_.matchView().drawWhole(picture);
        canvas.write(ReplaysLayout::STATUS, playback_->statusLine(), c.yellow, c.black);
        if (playback_->showsRecordedResult()) {
            canvas.box(MatchTextLayout::RESULT_BOX, c.white, c.grey);
            canvas.write(MatchTextLayout::RESULT, replayResultText(replay_), c.white, c.none);
        }
        canvas.present();
    }

    GameState& game_;
    const Replay replay_;
    std::unique_ptr<MatchSession> session_;
    std::unique_ptr<ReplayPlayback> playback_;
    std::unique_ptr<DueUpdates> due_;
    KeyEdges enterKeys_;        // ENTER at the end: the results
    bool resultsShown_ = false; // they were: back to the list after them
};

} // namespace

std::unique_ptr<Screen> replayScreen(GameState& game, const Replay& replay) {
    return std::make_unique<ReplayPainter>(game, replay);
}

void GameState::holdReplayMessage(const std::string& text) {
    canvas_.holdMessage(HeldBand{text, 6000, HeldBand::Until::EscEnterOrSpace});
}
