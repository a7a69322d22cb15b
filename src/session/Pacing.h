#pragma once
// How the updates of a match are paced, apart from the clock that measures
// time (the platform's clock in the game, the runner's clock): the updates
// falling due at the logic rate, the network match's steady updates and the
// replay playback's speeds. The local match's batches of due updates and
// their limit are match/CatchUp.h.
#include <cstdint>

// The logic updates of a match (or a replay's ticks) fall due at the logic
// rate from the moment it starts: the first one period after it. Updates
// that are due and not yet taken wait; dropped ones are gone.
class UpdateClock {
  public:
    // A rate below 1 counts as 1 a second.
    UpdateClock(std::int32_t updatesPerSecond, std::uint64_t startUs);
    // Updates due at nowUs and not yet taken (or dropped).
    std::int64_t due(std::uint64_t nowUs) const;
    // One due update is taken to run.
    void take() { ++taken_; }
    // Every update due at nowUs is dropped; returns how many.
    std::int64_t drop(std::uint64_t nowUs);
    // When the next update falls due (at or before now when one is due).
    std::uint64_t nextDueUs() const;

  private:
    // Updates fallen due from the start to nowUs.
    std::int64_t fallen(std::uint64_t nowUs) const;
    std::uint64_t rate_;
    std::uint64_t startUs_;
    std::int64_t taken_ = 0;
};

// A network match: one update per period of the logic rate, each after the
// one before plus the extra wait the link asks for (to let the other computer
// catch up when it runs behind). A long wait is never made up with a burst.
class NetPacer {
  public:
    NetPacer(std::int32_t updatesPerSecond, std::uint64_t startUs);
    std::uint64_t periodUs() const { return periodUs_; }
    int periodMs() const { return static_cast<int>(periodUs_ / 1000); }
    // Whether the next update is due at nowUs.
    bool due(std::uint64_t nowUs) const { return nowUs >= dueUs_; }
    // How long until it is (0 when due).
    std::uint64_t waitUs(std::uint64_t nowUs) const { return nowUs >= dueUs_ ? 0 : dueUs_ - nowUs; }
    // When it falls due.
    std::uint64_t dueUs() const { return dueUs_; }
    // An update ran and was done at nowUs; extraMs is the link's extra wait.
    void ran(std::uint64_t nowUs, int extraMs);

  private:
    std::uint64_t periodUs_;
    std::uint64_t dueUs_;
};

// A replay being watched: paused or at one of five speeds, counted in
// quarter updates per tick of the logic rate (1/4x, 1/2x, 1x, 2x, 4x).
class ReplayPace {
  public:
    static constexpr int SPEED_COUNT = 5;
    static constexpr int NORMAL_SPEED = 2;
    // One speed up or down; false at the fastest or the slowest.
    bool faster();
    bool slower();
    void togglePause() { paused_ = !paused_; }
    bool paused() const { return paused_; }
    int speed() const { return speed_; }
    // "1/4x" ... "4x".
    const char* speedName() const;
    // One tick of the logic rate: how many updates to run now (none while
    // paused; what is left of a quarter count waits for the next tick).
    int tick();
    // The line over the picture: "REPLAY 1x", "REPLAY 2x  PAUSED", or at the
    // end "END OF REPLAY (enter: results, esc: back)".
    const char* statusLine(bool ended, char* out, int room) const;

  private:
    int speed_ = NORMAL_SPEED;
    int quarters_ = 0;
    bool paused_ = false;
};
