#pragma once
// The match loop's pacing: Allegro's timer thread calls matchTimerTick at the
// logic rate while a match runs; the loop runs one logic update per due tick.
#include <atomic>
#include <cstdint>

// Logic updates that have fallen due and not yet run (timer thread adds and
// wakes the loop, the match loop takes; it sleeps on the counter while it is 0).
extern std::atomic<std::int32_t> dueTicks;

// The timer callback: adds 1 to dueTicks and wakes the match loop.
void matchTimerTick();

// The period for install_int_ex at a logic rate, in Allegro's timer units
// (1193181 per second); never below 1, so an absurd rate cannot mean "no timer".
long matchTimerPeriod(std::int32_t logicUpdatesPerSecond);
