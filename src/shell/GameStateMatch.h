#pragma once
// The match loop's pacing: Allegro's timer thread calls matchTimerTick at the
// logic rate while a match runs; the loop runs one logic update per due tick.
#include <atomic>
#include <cstdint>

// Logic updates that have fallen due and not yet run (timer thread adds, the
// match loop takes).
extern std::atomic<std::int32_t> dueTicks;

// The timer callback: adds 1 to dueTicks and nothing else.
void matchTimerTick();

// The period for install_int_ex at a logic rate, in Allegro's timer units
// (1193181 per second); never below 1, so an absurd rate cannot mean "no timer".
long matchTimerPeriod(std::int32_t logicUpdatesPerSecond);
