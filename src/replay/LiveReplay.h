#pragma once
// A live match as a spectator receives it: first its start (the update limit
// the host set and the recording as it stood when the match began: tuning,
// arena, generator, names), then its final updates in order as they come.
// The recording grows as they arrive, so a ReplaySource over replay() plays
// the match as far as it is known; the spectator never steps past known().
#include "replay/Replay.h"

#include <cstdint>
#include <vector>

// The start's bytes: the update limit (u32, big-endian; 0xFFFFFFFF: none),
// then the recording so far (encodeReplay).
std::vector<std::uint8_t> liveStartBytes(const Replay& start, std::int64_t updateLimit);

class LiveReplay {
  public:
    // Reads the start; false (with why) when it cannot be read.
    bool start(const std::vector<std::uint8_t>& bytes, std::string* why = nullptr);
    // Updates from number `first` on; those already known are skipped, and a
    // gap (first beyond known()) is refused.
    bool add(std::int64_t first, const std::vector<std::uint16_t>& controls);
    const Replay& replay() const { return replay_; }
    std::int64_t known() const { return replay_.updates; }
    // The host's limit, or -1 for none.
    std::int64_t limit() const { return limit_; }

  private:
    Replay replay_;
    std::int64_t limit_ = -1;
};
