#include "session/Pacing.h"

#include "core/Translate.h"

#include <cstdio>

NetPacer::NetPacer(std::int32_t updatesPerSecond, std::uint64_t startUs)
    : periodUs_(updatesPerSecond > 0 ? 1000000u / static_cast<std::uint64_t>(updatesPerSecond)
                                     : 1000000u),
      dueUs_(startUs) {}

void NetPacer::ran(std::uint64_t nowUs, int extraMs) {
    dueUs_ += periodUs_ + static_cast<std::uint64_t>(extraMs > 0 ? extraMs : 0) * 1000u;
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
    quarters_ += SPEED_QUARTERS[speed_];
    const int updates = quarters_ / 4;
    quarters_ %= 4;
    return updates;
}

const char* ReplayPace::statusLine(bool ended, char* out, int room) const {
    // Translators: the speed is "1/4x" ... "4x".
    const std::string line = ended     ? std::string(tr("END OF REPLAY (press escape)"))
                             : paused_ ? fillIn(tr("REPLAY %s  PAUSED"), {speedName()})
                                       : fillIn(tr("REPLAY %s"), {speedName()});
    std::snprintf(out, static_cast<std::size_t>(room), "%s", line.c_str());
    return out;
}
