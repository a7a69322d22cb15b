#pragma once
// The shell's part of every match: a screen of the screen loop (ScreenLoop.h)
// around a MatchSession (session/MatchSession.h), which sets the match up,
// records it and counts it. Each kind of match is its own screen (two people
// or a computer on this computer: GameStateMatch.cpp; a network match:
// GameStateNetwork.cpp; a replay being watched: GameStateReplays.cpp); each
// samples what it needs through the platform, runs the updates that fell due,
// draws, and tells the loop how long to wait.
#include "match/CatchUp.h"
#include "session/Pacing.h"
#include "shell/ScreenLoop.h"

#include <cstdint>

class GameState;
class MatchSession;

// The updates that fell due at the logic rate since the match started, run
// as one batch before a frame: step() runs one and returns false to end the
// batch there (ESC, the end of the match). A batch that runs over the
// catch-up limit drops the updates still due, so frames, ESC and the close
// button keep coming however high the logic rate or however slow the
// machine; the first drop of a match is logged. Quitting (the close button)
// ends the batch at once.
class DueUpdates {
  public:
    // Counts from now, at the session's logic rate.
    DueUpdates(GameState& game, MatchSession& session);
    bool due();
    template <class Step> void run(Step step) {
        startBatch();
        while (due()) {
            clock_.take();
            if (!step() || endBatch())
                break;
        }
    }
    // Every update due now is let go without running (nothing would run:
    // a replay paused or at its end).
    void skip();
    // Until the next update falls due.
    ScreenWait wait() const { return ScreenWait::untilTime(clock_.nextDueUs()); }

  private:
    void startBatch();
    // After an update: whether the batch must end (quit, or over the limit).
    bool endBatch();
    GameState& game_;
    MatchSession& session_;
    UpdateClock clock_;
    CatchUpLimit limit_;
};
