#pragma once
// The shell's part of every match: Allegro's timer, the keys and pads, the
// drawing and the pacing around a MatchSession (session/MatchSession.h),
// which sets the match up, records it and counts it. GameState::playMatch is
// the one loop; what differs between the kinds of match (two people or a
// computer on this computer, a network match, a replay being watched) is a
// MatchKind plugged into it.
#include <atomic>
#include <cstdint>

class GameState;
class MatchSession;

// Logic updates that have fallen due and not yet run (timer thread adds and
// wakes the loop, the match loop takes; it sleeps on the counter while it is 0).
extern std::atomic<std::int32_t> dueTicks;

// The timer callback: adds 1 to dueTicks and wakes the match loop.
void matchTimerTick();

// The period for install_int_ex at a logic rate, in Allegro's timer units
// (1193181 per second); never below 1, so an absurd rate cannot mean "no timer".
long matchTimerPeriod(std::int32_t logicUpdatesPerSecond);

// What differs between kinds of match, as the loop meets it.
class MatchKind {
  public:
    virtual ~MatchKind() = default;
    // Whether the updates are paced by the timer (dueTicks); without it the
    // kind reads the clock itself.
    virtual bool timed() const { return true; }
    enum class Next {
        Stop,      // the match ends here
        Draw,      // draw a frame, then go on
        WaitTimer, // nothing to draw: sleep until an update falls due
        Nap,       // nothing to draw: sleep a millisecond
        DrawNap,   // draw a frame, then sleep a millisecond
    };
    // One pass: samples what it needs and steps the updates due now.
    virtual Next pass(MatchSession& session) = 0;
    // The frame: the live match view by default.
    virtual void draw(GameState& game, MatchSession& session);
};
