// The network match, with one player on each computer; the network screen
// that starts it is NetworkLobbyScreen.cpp.
#include "control/BoundKeyboard.h"
#include "control/Pad.h"
#include "control/PlayerSource.h"
#include "core/FieldEdit.h"
#include "core/KeyEdges.h"
#include "core/Random.h"
#include "match/MatchResult.h"
#include "match/MatchRun.h"
#include "match/StateHash.h"
#include "net/EnetTransport.h"
#include "net/HostAddresses.h"
#include "net/NetLink.h"
#include "net/NetMessages.h"
#include "replay/ReplayRecorder.h"
#include "session/MatchSession.h"
#include "session/NetworkMatch.h"
#include "session/Pacing.h"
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

std::uint64_t microsecondsSince(Clock::time_point start) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

// One player on each computer: the link's rollback session steps the
// updates with this computer's player (either key set, either pad) and the
// other computer's as control sources, at the network's pace. ESC released
// leaves the match, looked for at every pass, also while the match waits for
// the other player (the tank's keys are sampled only when an update takes
// them).
class NetworkMatch : public MatchKind {
  public:
    NetworkMatch(GameState& game, NetLink& link, Clock::time_point start)
        : game_(game), link_(link), start_(start), keyboard_(game.controls),
          greenPad_(game.controls), redPad_(game.controls), player_(keyboard_, greenPad_, redPad_),
          pacer_(link.match().constants.logicUpdatesPerSecond, microsecondsSince(start)) {
        leaveKeys_.sample(sampleScreenKeys());
    }
    bool timed() const override { return false; }
    bool left() const { return left_; }

    Next pass(MatchSession&) override {
        if (left_ || link_.state() != NetLink::State::Playing)
            return Next::Stop;
        link_.pump(millisecondsSince(start_));
        if (link_.state() != NetLink::State::Playing)
            return Next::Stop;
        leaveKeys_.sample(sampleScreenKeys());
        if (leaveKeys_.released(&ScreenKeys::esc)) {
            left_ = true;
            return Next::Stop;
        }
        if (!pacer_.due(microsecondsSince(start_)))
            return Next::Nap;
        if (link_.wantsLocalControls()) {
            sampleKeyState(keys_);
            keyboard_.sample(keys_);
            samplePads(pads_, game_.padCount);
            greenPad_.sample(pads_[0]);
            redPad_.sample(pads_[1]);
        }
        Next next = Next::Nap;
        if (link_.step(player_, millisecondsSince(start_))) {
            pacer_.ran(microsecondsSince(start_), link_.pacingMs(pacer_.periodMs()));
            next = Next::Draw;
        }
        left_ = keyboard_.released(KEYCODE_ESC); // after this pass's frame
        return next;
    }

  private:
    GameState& game_;
    NetLink& link_;
    Clock::time_point start_;
    KeyEdges leaveKeys_;
    KeyState keys_;
    BoundKeyboard keyboard_;
    PadSnapshot pads_[2];
    PadReader greenPad_;
    PadReader redPad_;
    LonePlayerSource player_;
    NetPacer pacer_;
    bool left_ = false;
};

} // namespace

void GameState::playNetworkMatch(NetLink& link, Clock::time_point start) {
    auto now = [&] { return millisecondsSince(start); };

    // The host's match: its arena, the tuning values a match reads and its
    // generator. This computer keeps its screen and stereo settings; its
    // files are not changed.
    MatchSide local;
    local.name = link.isHost() ? greenPlayerName : redPlayerName;
    MatchPlan plan = networkMatchPlan(link, constants, local, link.arenaName());
    const MatchPlan own = matchPlan(constants, arena, std::string());
    plan.screenWidth = own.screenWidth;
    plan.screenHeight = own.screenHeight;
    plan.date = own.date;
    MatchSession session(world, plan);
    FinalUpdateRecorder finalUpdates(session, link.session());
    const MatchStartCheck check = session.start();
    if (!check.shots ||
        !link.beginMatch(session.world(), session.run(),
                         networkInputDelay(link.roundTripMs(), false), &finalUpdates, now())) {
        log(LOG_ERROR, "network match could not start: " + link.message());
        link.leave(now());
    }

    NetworkMatch network(*this, link, start);
    playMatch(session, network);
    // The replay holds the final updates: all of a match played out, and on a
    // disagreement or a lost connection those both games agreed on, kept for
    // the bug report.
    if (!closeMatch(session, link.state() == NetLink::State::MatchOver)) {
        if (network.left() || quitFlag)
            link.leave(now());
        else
            canvas_.showMessage(shownNetMessage(link.message()));
    }
    switchArena(0);
}
