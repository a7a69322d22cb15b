// The network match, with one player on each computer, as a screen of the
// screen loop; the network screen that starts it is NetworkLobbyScreen.cpp.
#include "control/PlayerSource.h"
#include "core/Translate.h"
#include "net/NetLink.h"
#include "net/NetMessages.h"
#include "results/ResultsScreen.h"
#include "screens/ScreenLayout.h"
#include "session/MatchSession.h"
#include "session/NetworkMatch.h"
#include "session/NetworkMatchPlay.h"
#include "shell/GameState.h"
#include "shell/Platform.h"
#include "shell/Screens.h"

#include <memory>
#include <string>

namespace {

// This computer's player in a network match: either key set and either pad,
// all sampled when the match asks for the next update's controls.
class SampledPlayer : public ControlSource {
  public:
    SampledPlayer(Platform& platform, const ControlBindings& bindings)
        : platform_(platform), controls_(bindings) {}
    TankControls nextControls(const MatchWorld& world, int tank, std::int64_t update) override {
        KeyState down;
        PadSnapshot pads[2];
        platform_.keyState(down);
        platform_.pads(pads);
        controls_.sample(down, pads);
        return controls_.player(0, true).nextControls(world, tank, update);
    }

  private:
    Platform& platform_;
    LocalControls controls_;
};

// One player on each computer: the link's rollback session steps the
// updates with this computer's player and the other computer's as control
// sources; NetworkMatchPlay decides each pass (the pace, ESC and its
// question, the hold while the other computer is silent). A match played
// out goes on to the results screen.
class NetworkMatchPainter : public Screen {
  public:
    NetworkMatchPainter(GameState& game, NetLink& link, std::uint64_t startUs, NetMatchHooks* hooks)
        : game_(game), link_(link), startUs_(startUs), hooks_(hooks),
          player_(game.platform(), game.bindings()) {}

    bool open(const ScreenKeys& keys) override {
        // The host's match: its arena, the tuning values a match reads and its
        // generator. This computer keeps its screen and stereo settings; its
        // files are not changed.
        MatchSide local;
        local.name = link_.localName(); // as the other computer knows it
        MatchPlan plan = networkMatchPlan(link_, game_.stage().tuning(), local, link_.arenaName());
        const MatchPlan own =
            game_.matchPlan(game_.stage().tuning(), game_.stage().arena(), std::string());
        plan.screenWidth = own.screenWidth;
        plan.screenHeight = own.screenHeight;
        plan.date = own.date;
        session_ = std::make_unique<MatchSession>(game_.stage().world(), plan);
        finalUpdates_ = std::make_unique<FinalUpdateRecorder>(*session_, link_.session());
        finalUpdates_->tell(hooks_);
        const MatchStartCheck check = session_->start();
        if (!check.shots || !link_.beginMatch(session_->world(), session_->run(),
                                              networkInputDelay(link_.roundTripMs(), false),
                                              finalUpdates_.get(), milliseconds())) {
            game_.log(LOG_ERROR, "network match could not start: " + link_.message());
            link_.leave(milliseconds());
        } else if (hooks_) {
            hooks_->begun(*session_, link_.match().updateLimit);
        }
        play_ = std::make_unique<NetworkMatchPlay>(link_, session_->run(), hooks_, microseconds());
        play_->open(keys);
        game_.repaint().invalidate();
        game_.playMusic(GameState::Music::Match);
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        drew_ = false;
        if (finished_)
            return ScreenStep::close();
        const NetworkMatchPlay::Pass step = play_->pass(keys, player_, microseconds());
        if (step.close) {
            // Played out: the results, with the link kept answering meanwhile.
            if (play_->left() || link_.state() != NetLink::State::MatchOver || !finish())
                return ScreenStep::close();
            if (hooks_ && hooks_->rated())
                return ScreenStep::open(resultsScreen(
                    game_, report_, ResultsKind::Rated, nullptr,
                    [this] {
                        link_.pump(milliseconds());
                        hooks_->pump();
                    },
                    [this] { return hooks_->resultsNote(); }));
            return ScreenStep::open(resultsScreen(game_, report_, ResultsKind::Network, nullptr,
                                                  [this] { link_.pump(milliseconds()); }));
        }
        if (step.holdChanged) {
            // The band over the picture standing still; when the match goes
            // on, its next frame is drawn whole again.
            if (play_->hold() != NetworkMatchPlay::Hold::None) {
                game_.canvas().messageBand(tr(NetworkMatchPlay::holdBand(play_->hold())));
                game_.canvas().presentBand();
            } else {
                game_.repaint().invalidate();
            }
        }
        if (step.ran) {
            MatchPicture picture = session_->picture();
            const bool asking = play_->asking(microseconds());
            picture.hint = picture.matchOver ? MatchTextLayout::RUN_OUT_HINT
                           : asking          ? MatchTextLayout::LEAVE_QUESTION
                                             : MatchTextLayout::MATCH_HINT;
            picture.question = asking;
            game_.drawMatchFrame(picture);
            drew_ = true;
        }
        return ScreenStep::stay();
    }

    // The results screen is closed: back to the network screen.
    void resumed(const ScreenKeys&) override {}

    // The link is pumped every millisecond; after a frame, at once.
    // The match's keys are its own: no menu sounds.
    bool menuSounds() const override { return false; }

    ScreenWait wait() const override { return ScreenWait::milliseconds(drew_ ? 0 : 1); }

    void close() override {
        if (!finished_)
            finish();
    }

  private:
    // The match closed, saved and counted; true when it counted (its report
    // kept for the results screen).
    bool finish() {
        finished_ = true;
        if (game_.soundEnabled())
            game_.stage().sound().stopAll();
        // The replay holds the final updates: all of a match played out, and
        // on a disagreement or a lost connection those both games agreed on,
        // kept for the bug report.
        const bool counted =
            game_.closeMatch(*session_, link_.state() == NetLink::State::MatchOver);
        if (!counted) {
            if (play_->left() || quitFlag)
                link_.leave(milliseconds());
            else
                game_.canvas().showMessage(shownNetMessage(link_.message()));
        }
        report_ = matchReport(*session_);
        if (hooks_)
            hooks_->ended(session_->recording());
        finalUpdates_.reset();
        session_.reset();
        game_.switchArena(0);
        game_.playMusic(GameState::Music::Menu);
        return counted && !quitFlag;
    }

    std::uint64_t microseconds() const {
        const std::uint64_t now = game_.platform().nowMicroseconds();
        return now > startUs_ ? now - startUs_ : 0;
    }
    std::uint64_t milliseconds() const { return microseconds() / 1000u; }

    GameState& game_;
    NetLink& link_;
    std::uint64_t startUs_;
    NetMatchHooks* hooks_;
    SampledPlayer player_;
    std::unique_ptr<NetworkMatchPlay> play_;
    std::unique_ptr<MatchSession> session_;
    std::unique_ptr<FinalUpdateRecorder> finalUpdates_;
    MatchReport report_;
    bool finished_ = false;
    bool drew_ = false;
};

} // namespace

std::unique_ptr<Screen> networkMatchScreen(GameState& game, NetLink& link,
                                           std::uint64_t linkStartUs, NetMatchHooks* hooks) {
    return std::make_unique<NetworkMatchPainter>(game, link, linkStartUs, hooks);
}
