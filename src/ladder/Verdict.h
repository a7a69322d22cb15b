#pragma once
// What a rated match's reports prove. Each side streams its own confirmed
// controls to the service while the match runs (signed with its key), then
// sends its recording with how it says the match ended; the service plays
// every recording back and checks it, then decides here what the ratings do.
// A recording proves a side's controls only as far as that side itself sent
// them (in its stream or in its own recording): a side can replay its own
// tank's controls faithfully and invent the other's, and a made-up match
// verifies as well as a real one.
//   - a recording whose controls of either tank differ from what that tank's
//     own side streamed is held, like one that does not play back; a held
//     match is decided once both sides reported (or the deadline passed), so
//     both recordings are kept and both sides told;
//   - a recording that does not play back as recorded, or two that disagree,
//     change nothing: the match is held for the operator;
//   - two that agree: the result they show counts;
//   - one verified and the other side silent until the deadline: the result
//     shown stands when the silent side's own stream covers the whole
//     recording; when its stream stops earlier the silent side left and
//     loses; when it streamed nothing, nothing is proven and nothing counts;
//   - one played out and the other broken off: the played-out result stands
//     when the other side's stream covers it, else it is judged as broken off;
//   - a side that says it left loses; when the match broke off with both
//     saying the other went silent, the side behind in armour loses (a side
//     cannot escape a lost match by pulling its cable), read at the end of
//     the longest recording both sides vouch for; level armour counts
//     nothing;
//   - no report at all by the deadline: nothing.
#include <cstdint>
#include <string>
#include <vector>

struct RecordingReport {
    bool received = false;
    bool verified = false;    // played back as recorded and fits the match
    std::string why;          // when not verified
    std::uint8_t ending = 0;  // LadderEnding, as the side says
    bool over = false;        // the match was decided and played out
    std::int32_t winner = -1; // -1 draw, 0 green, 1 red (when over)
    std::int64_t updates = 0;
    std::vector<std::uint16_t> controls; // every update's packed controls
    float armor[2] = {0, 0};             // after the last update
};

struct MatchVerdict {
    enum class Kind { Pending, Rated, Held, Nothing } kind = Kind::Pending;
    std::int32_t winner = -1; // Rated: -1 draw, 0 green, 1 red
    std::string reason;
};

// reports[0] is green's (the host), reports[1] red's; sent[t] is the stream
// tank t's own side sent: its tank's six control bits per update, in order.
// deadlinePassed: the time for the other side's report is over.
MatchVerdict decideMatch(const RecordingReport reports[2], const std::vector<std::uint8_t> sent[2],
                         bool deadlinePassed);

// Tank t's six control bits of a packed update (packControls).
inline std::uint8_t tankControlsOf(std::uint16_t packed, int tank) {
    return static_cast<std::uint8_t>((packed >> (tank == 0 ? 0 : 6)) & 0x3F);
}
