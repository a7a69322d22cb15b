// The network match, with one player on each computer, as a screen of the
// screen loop; the network screen that starts it is NetworkLobbyScreen.cpp.
#include "control/PlayerSource.h"
#include "core/KeyEdges.h"
#include "core/Translate.h"
#include "net/NetLink.h"
#include "net/NetMessages.h"
#include "results/ResultsScreen.h"
#include "screens/ScreenLayout.h"
#include "session/MatchSession.h"
#include "session/NetworkMatch.h"
#include "session/Pacing.h"
#include "shell/GameState.h"
#include "shell/Platform.h"
#include "shell/Screens.h"

#include <memory>
#include <string>

namespace {

// One player on each computer: the link's rollback session steps the
// updates with this computer's player (either key set, either pad) and the
// other computer's as control sources, at the network's pace. ESC released
// is looked for at every pass, also while the match waits for the other
// player: a first ESC asks, a second within five seconds leaves (in the
// run-out one leaves). A match played out goes on to the results screen.
class NetworkMatchPainter : public Screen {
  public:
    NetworkMatchPainter(GameState& game, NetLink& link, std::uint64_t startUs, NetMatchHooks* hooks)
        : game_(game), link_(link), startUs_(startUs), hooks_(hooks), controls_(game.bindings()) {}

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
        pacer_ = std::make_unique<NetPacer>(link_.match().constants.logicUpdatesPerSecond,
                                            microseconds());
        leaveKeys_.sample(keys);
        game_.repaint().invalidate();
        game_.playMusic(GameState::Music::Match);
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        drew_ = false;
        if (finished_ || left_)
            return ScreenStep::close();
        if (link_.state() == NetLink::State::Playing) {
            link_.pump(milliseconds());
            if (hooks_)
                hooks_->pump();
        }
        if (link_.state() != NetLink::State::Playing) {
            // Played out: the results, with the link kept answering meanwhile.
            if (link_.state() != NetLink::State::MatchOver || !finish())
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
        leaveKeys_.sample(keys);
        if (leaveKeys_.released(&ScreenKeys::esc) && escLeaves()) {
            left_ = true;
            return ScreenStep::close();
        }
        if (link_.reconnecting() != reconnectingShown_) {
            // The match waits for the other game: the band says so over the
            // picture standing still; the next frame is drawn whole again.
            reconnectingShown_ = link_.reconnecting();
            if (reconnectingShown_) {
                game_.canvas().messageBand(tr(NetSays::RECONNECTING));
                game_.canvas().presentBand();
            } else {
                game_.repaint().invalidate();
            }
        }
        if (!pacer_->due(microseconds()))
            return ScreenStep::stay();
        if (link_.wantsLocalControls()) {
            KeyState down;
            PadSnapshot pads[2];
            game_.platform().keyState(down);
            game_.platform().pads(pads);
            controls_.sample(down, pads);
        }
        if (link_.step(controls_.player(0, true), milliseconds())) {
            pacer_->ran(microseconds(), link_.pacingMs(pacer_->periodMs()));
            MatchPicture picture = session_->picture();
            const bool asking = !picture.matchOver && microseconds() < askedUntilUs_;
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
    // A first ESC asks (for five seconds), a second in that time leaves; in
    // the run-out one ESC leaves, as the match is decided.
    bool escLeaves() {
        const std::uint64_t now = microseconds();
        if ((session_ && session_->run().matchOver) || now < askedUntilUs_)
            return true;
        askedUntilUs_ = now + 5000000u;
        return false;
    }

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
            if (left_ || quitFlag)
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
    LocalControls controls_;
    std::unique_ptr<NetPacer> pacer_;
    std::unique_ptr<MatchSession> session_;
    std::unique_ptr<FinalUpdateRecorder> finalUpdates_;
    KeyEdges leaveKeys_;
    std::uint64_t askedUntilUs_ = 0; // a first ESC's question stands until then
    MatchReport report_;
    bool finished_ = false;
    bool left_ = false;
    bool reconnectingShown_ = false;
    bool drew_ = false;
};

} // namespace

std::unique_ptr<Screen> networkMatchScreen(GameState& game, NetLink& link,
                                           std::uint64_t linkStartUs, NetMatchHooks* hooks) {
    return std::make_unique<NetworkMatchPainter>(game, link, linkStartUs, hooks);
}
