#pragma once
// What a rated match's reports prove. Each side sends its recording with how
// it says the match ended; the service plays every recording back and checks
// it, then decides here what the ratings do:
//   - a recording that does not play back as recorded, or two that disagree,
//     change nothing: the match is held for the operator;
//   - two that agree: the result they show counts;
//   - one verified and the other side silent until the deadline: the result
//     shown stands; when it stops early, the silent side loses;
//   - a side that says it left loses; when the match broke off with both
//     saying the other went silent, the side behind in armour loses (a side
//     cannot escape a lost match by pulling its cable), level armour counts
//     nothing;
//   - no report at all by the deadline: nothing.
#include <cstdint>
#include <string>
#include <vector>

struct MatchReport {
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

// reports[0] is green's (the host), reports[1] red's. deadlinePassed: the
// time for the other side's report is over.
MatchVerdict decideMatch(const MatchReport reports[2], bool deadlinePassed);
