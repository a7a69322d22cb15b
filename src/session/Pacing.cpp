/*
 * Turns microsecond times handed in by the caller into updates to run; no clock is read here.
 * UpdateClock counts from a fixed start, so untaken updates pile up until taken or dropped, while
 * NetPacer keeps just the next due time and moves it on after each update. ReplayPace counts ticks
 * instead of time, in quarters of an update.
 */
#include "session/Pacing.h"

#include "core/Translate.h"

#include <cstdio>

UpdateClock::UpdateClock(std::int32_t updatesPerSecond, std::uint64_t startUs)
    : rate_(updatesPerSecond > 0 ? static_cast<std::uint64_t>(updatesPerSecond) : 1u),
      startUs_(startUs) {}

std::int64_t UpdateClock::fallen(std::uint64_t nowUs) const {
    // Before the start the unsigned subtraction below would wrap to a huge count.
    if (nowUs <= startUs_)
        return 0;
    // Wide enough for any rate over any time.
    const unsigned __int128 n = static_cast<unsigned __int128>(nowUs - startUs_) * rate_ / 1000000u;
    constexpr std::int64_t MOST = INT64_MAX / 2;
    return n > static_cast<unsigned __int128>(MOST) ? MOST : static_cast<std::int64_t>(n);
}

std::int64_t UpdateClock::due(std::uint64_t nowUs) const {
    const std::int64_t n = fallen(nowUs) - taken_;
    return n > 0 ? n : 0;
}

std::int64_t UpdateClock::drop(std::uint64_t nowUs) {
    const std::int64_t dropped = due(nowUs);
    taken_ += dropped;
    return dropped;
}

std::uint64_t UpdateClock::nextDueUs() const {
    // The first microsecond at which taken_ + 1 updates have fallen due.
    const unsigned __int128 wanted = static_cast<unsigned __int128>(taken_ + 1) * 1000000u;
    // Rounded up to agree with fallen(): at 60 a second the first update is due at 16667 us, as
    // 16666 us still counts 0.
    const unsigned __int128 us = (wanted + rate_ - 1) / rate_;
    return startUs_ + static_cast<std::uint64_t>(us);
}

NetPacer::NetPacer(std::int32_t updatesPerSecond, std::uint64_t startUs)
    : periodUs_(updatesPerSecond > 0 ? 1000000u / static_cast<std::uint64_t>(updatesPerSecond)
                                     : 1000000u),
      dueUs_(startUs) {}

void NetPacer::ran(std::uint64_t nowUs, int extraMs) {
    // Added to the old due time, not to nowUs, so a slightly late update does not delay those
    // after it.
    dueUs_ += periodUs_ + static_cast<std::uint64_t>(extraMs > 0 ? extraMs : 0) * 1000u;
    // More than a period behind, the backlog is forgotten: with a 20000 us period, due at 100000
    // and run at 150000, the next is due at 150000, not 120000.
    if (nowUs > dueUs_ + periodUs_)
        dueUs_ = nowUs;
}

namespace {
constexpr int SPEED_QUARTERS[ReplayPace::SPEED_COUNT] = {1, 2, 4, 8, 16};
constexpr const char* SPEED_NAMES[ReplayPace::SPEED_COUNT] = {"1/4x", "1/2x", "1x", "2x", "4x"};
} // namespace

bool ReplayPace::faster() {
    if (speed_ + 1 >= SPEED_COUNT)
        return false;
    ++speed_;
    return true;
}

bool ReplayPace::slower() {
    if (speed_ <= 0)
        return false;
    --speed_;
    return true;
}

const char* ReplayPace::speedName() const {
    return SPEED_NAMES[speed_];
}

int ReplayPace::tick() {
    if (paused_)
        return 0;
    // At 1/4x four ticks from zero give 0, 0, 0, 1 updates; the remainder also survives a change
    // of speed.
    quarters_ += SPEED_QUARTERS[speed_];
    const int updates = quarters_ / 4;
    quarters_ %= 4;
    return updates;
}

const char* ReplayPace::statusLine(bool ended, char* out, int room) const {
    const std::string line = ended ? std::string(tr("END OF REPLAY (enter: results, esc: back)"))
                             : paused_
                                 // Translators: the speed is "1/4x" ... "4x".
                                 ? fillIn(tr("REPLAY %s  PAUSED"), {speedName()})
                                 : fillIn(tr("REPLAY %s"), {speedName()});
    std::snprintf(out, static_cast<std::size_t>(room), "%s", line.c_str());
    return out;
}
