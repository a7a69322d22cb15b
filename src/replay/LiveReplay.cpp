/*
 * Carries a running match to a spectator as a start block, a four-byte update limit before an
 * encoded replay, followed by batches of controls. start() must succeed before add() is used,
 * since add() extends the decoded recording and measures each batch against its update count.
 */
#include "replay/LiveReplay.h"

namespace {

constexpr std::uint32_t NO_LIMIT = 0xFFFFFFFFu;

} // namespace

std::vector<std::uint8_t> liveStartBytes(const Replay& start, std::int64_t updateLimit) {
    // Negative limits mean none, and limits too large for the field are sent as none too.
    const std::uint32_t l = updateLimit < 0 || updateLimit >= NO_LIMIT
                                ? NO_LIMIT
                                : static_cast<std::uint32_t>(updateLimit);
    std::vector<std::uint8_t> out = {
        static_cast<std::uint8_t>(l >> 24), static_cast<std::uint8_t>(l >> 16),
        static_cast<std::uint8_t>(l >> 8), static_cast<std::uint8_t>(l)};
    const std::vector<std::uint8_t> bytes = encodeReplay(start);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

bool LiveReplay::start(const std::vector<std::uint8_t>& bytes, std::string* why) {
    replay_ = Replay();
    if (bytes.size() < 4) {
        if (why)
            *why = "the match's start is cut short";
        return false;
    }
    const std::uint32_t l = std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 |
                            std::uint32_t(bytes[2]) << 8 | bytes[3];
    limit_ = l == NO_LIMIT ? -1 : static_cast<std::int64_t>(l);
    const ReplayReadResult read = decodeReplay(bytes.data() + 4, bytes.size() - 4, replay_);
    if (!read.ok) {
        if (why)
            *why = "the match's start cannot be read: " + read.text();
        return false;
    }
    // What the host had played before the start was sent counts as known.
    replay_.runs.reserve(1u << 14);
    return true;
}

bool LiveReplay::add(std::int64_t first, const std::vector<std::uint16_t>& controls) {
    if (first > replay_.updates || first < 0)
        return false;
    // Batches may overlap: with 100 updates known, a batch of 5 from number 98 starts at index 2
    // and leaves 103 known. A batch already known in full starts at or past its end and adds
    // nothing.
    for (std::size_t i = static_cast<std::size_t>(replay_.updates - first); i < controls.size();
         ++i) {
        const std::uint16_t c = controls[i];
        if (!replay_.runs.empty() && replay_.runs.back().controls == c)
            ++replay_.runs.back().count;
        else
            replay_.runs.push_back(ReplayRun{c, 1});
        ++replay_.updates;
    }
    return true;
}
