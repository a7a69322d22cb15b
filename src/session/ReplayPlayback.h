#pragma once
// A recording watched in the game, decided apart from the screen that shows
// it: what the keys do (SPACE pauses and goes on, LEFT and RIGHT step the
// speed, ESC released leaves, also between two ticks of a long batch), how
// many updates each tick of the recording's logic rate runs (ReplayPace), the
// check of the recorded states as the playback reaches them, the end (the
// recording's last update, or the match's own end before it) and there the
// check that it ended as recorded (endedAsRecorded, as the runner checks
// it). What the screen writes: the status line, and the message when the
// recording does not play as it was recorded.
#include "core/KeyEdges.h"
#include "core/Translate.h"
#include "replay/ReplaySource.h"
#include "session/MatchSession.h"
#include "session/MatchSources.h"
#include "session/Pacing.h"

#include <cstdint>
#include <string>

class ReplayPlayback {
  public:
    // session: the match that plays the recording (made and started with
    // replayMatchPlan(replay)); both outlive the playback.
    ReplayPlayback(const Replay& replay, MatchSession& session);

    // The keys as the screen opens.
    void open(const ScreenKeys& keys);
    struct Pass {
        bool leave = false; // ESC released: the playback closes
        bool draw = false;  // the status line changed
    };
    // A pass's keys: pause, speed, leave.
    Pass pass(const ScreenKeys& keys);
    // Whether ticks run updates now: neither paused nor at the end.
    bool running() const { return !ended_ && !pace_.paused(); }
    // Between two ticks of a batch: whether ESC was released (the playback
    // closes at once, however many ticks are due).
    bool leaving(const ScreenKeys& keys);
    // One tick of the logic rate: the updates it runs, each checked. True
    // when the playback reached its end in this tick.
    bool tick();
    // The end is reached (or a state differed from the recording).
    bool ended() const { return ended_; }
    // Whether it played as recorded so far (and, at the end, ended so).
    bool playsAsRecorded() const { return !mismatch_; }
    // Updates run so far.
    std::int64_t updates() const { return done_; }
    // Whether something changed to draw since the last time it was asked.
    bool takeDraw();

    // "REPLAY 1x", "REPLAY 2x  PAUSED", "END OF REPLAY (enter: results, esc: back)".
    std::string statusLine() const;
    // Whether the recorded result is written over the picture: at an end the
    // recording reached before the match's own.
    bool showsRecordedResult() const { return ended_ && !session_.run().matchOver; }
    // The message when it did not play as recorded: in English for the log,
    // and in the game's language for the message band.
    std::string mismatchMessage() const;
    std::string shownMismatchMessage() const;
    // (Shown through tr().)
    static constexpr const char* NOT_STARTED = N_("! - The replay could not be started. - !");

  private:
    const Replay& replay_;
    MatchSession& session_;
    MatchSources sources_;
    ReplayChecker checker_;
    ReplayPace pace_;
    KeyEdges keys_;    // the pass's keys: pause, speed, ESC
    KeyEdges escKeys_; // ESC, between ticks
    std::int64_t done_ = 0;
    std::int64_t mismatchUpdate_ = -1;
    bool ended_ = false;
    bool mismatch_ = false;
    bool draw_ = true;
};
