#pragma once
// A network match played in the game, decided apart from the screen that
// shows it. At every pass the link is pumped (and the caller's hooks) and
// ESC looked for, also while the match stands still: released once it asks
// (for five seconds), a second time in that time it leaves; in the run-out
// once leaves. The match holds while the other computer is silent (the band
// shown then; the picture drawn whole again when it goes on). The next
// update runs when it is due at the network's pace (NetPacer), this
// computer's player asked for its controls only for an update that takes
// them. What the screen does: sample the keys and pads when asked, draw a
// frame after each update, show the band, and wait between passes.
#include "control/ControlSource.h"
#include "core/KeyEdges.h"
#include "match/MatchRun.h"
#include "net/NetLink.h"
#include "session/NetworkMatch.h"
#include "session/Pacing.h"

#include <cstdint>

class NetworkMatchPlay {
  public:
    // Why a match that is still on stands still (None: it runs).
    enum class Hold { None, Reconnecting };

    // How long the question after a first ESC stands.
    static constexpr std::uint64_t QUESTION_US = 5000000;

    // link: its match begun on run (or failed to begin: the first pass
    // closes); hooks may be null. Times are the caller's microseconds, the
    // link's milliseconds being those over 1000. Updates fall due from nowUs.
    NetworkMatchPlay(NetLink& link, const MatchRun& run, NetMatchHooks* hooks, std::uint64_t nowUs);

    // The keys as the screen opens.
    void open(const ScreenKeys& keys);
    struct Pass {
        bool close = false;       // the match is over, lost or left
        bool holdChanged = false; // hold() began (show its band) or ended (draw whole)
        bool ran = false;         // an update ran: draw a frame
    };
    // One pass: local is this computer's player, asked (once) for the
    // controls of each update that takes new ones, never otherwise.
    Pass pass(const ScreenKeys& keys, ControlSource& local, std::uint64_t nowUs);

    // The player left with ESC (the link is to be told).
    bool left() const { return left_; }
    // Whether the question after a first ESC stands at nowUs (written under
    // the clock); never in the run-out.
    bool asking(std::uint64_t nowUs) const { return !run_.matchOver && nowUs < askedUntilUs_; }
    Hold hold() const { return hold_; }
    // The band over the picture while the match holds ("reconnecting ...", in
    // English: a message id of the catalogues).
    static const char* holdBand(Hold hold);

  private:
    NetLink& link_;
    const MatchRun& run_;
    NetMatchHooks* hooks_;
    NetPacer pacer_;
    KeyEdges keys_;
    Hold hold_ = Hold::None;
    std::uint64_t askedUntilUs_ = 0;
    bool left_ = false;
};
