#include "ladder/Verdict.h"

#include "ladder/LadderProtocol.h"

#include <algorithm>

namespace {

const char* SIDE[2] = {"green", "red"};

MatchVerdict verdict(MatchVerdict::Kind kind, std::int32_t winner, std::string reason) {
    MatchVerdict v;
    v.kind = kind;
    v.winner = winner;
    v.reason = std::move(reason);
    return v;
}

bool complete(const RecordingReport& r) {
    return r.over && r.ending == LADDER_ENDED_PLAYED;
}

// The result one verified recording shows, the other side having nothing to
// say against it.
MatchVerdict fromOne(const RecordingReport& r, int side, const char* otherSaid) {
    if (complete(r))
        return verdict(MatchVerdict::Kind::Rated, r.winner,
                       std::string("the result stands: ") + otherSaid);
    if (r.ending == LADDER_ENDED_I_LEFT)
        return verdict(MatchVerdict::Kind::Rated, 1 - side,
                       std::string(SIDE[side]) + " left the match");
    return verdict(MatchVerdict::Kind::Rated, side,
                   std::string(SIDE[1 - side]) + " left the match and sent nothing");
}

// Where a recording's controls of tank t first differ from what t's own side
// streamed (over the updates both have), or -1.
std::int64_t contradiction(const RecordingReport& r, const std::vector<std::uint8_t>& sent, int t) {
    const std::size_t common = std::min(r.controls.size(), sent.size());
    for (std::size_t i = 0; i < common; ++i)
        if (tankControlsOf(r.controls[i], t) != sent[i])
            return static_cast<std::int64_t>(i);
    return -1;
}

// Whether side s's recording is vouched for to its end by the other side: its
// stream, or its own recording, reaches as far.
bool proven(const RecordingReport reports[2], const std::vector<std::uint8_t> sent[2], int s) {
    const int other = 1 - s;
    std::int64_t reach = static_cast<std::int64_t>(sent[other].size());
    if (reports[other].received)
        reach = std::max(reach, reports[other].updates);
    return reach >= reports[s].updates;
}

} // namespace

MatchVerdict decideMatch(const RecordingReport reports[2], const std::vector<std::uint8_t> sent[2],
                         bool deadlinePassed) {
    // A held match waits for the other side's report too (or the deadline),
    // so that the operator has both recordings and both sides are told.
    const bool othersIn = deadlinePassed || (reports[0].received && reports[1].received);
    for (int s = 0; s < 2; ++s)
        if (reports[s].received && !reports[s].verified)
            return othersIn ? verdict(MatchVerdict::Kind::Held, -1,
                                      std::string(SIDE[s]) +
                                          "'s recording does not hold: " + reports[s].why)
                            : MatchVerdict();
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t) {
            const std::int64_t at =
                reports[s].received ? contradiction(reports[s], sent[t], t) : -1;
            if (at >= 0 && !othersIn)
                return MatchVerdict();
            if (at >= 0)
                return verdict(MatchVerdict::Kind::Held, -1,
                               std::string(SIDE[s]) + "'s recording gives " + SIDE[t] +
                                   " other controls than " + SIDE[t] + " sent at update " +
                                   std::to_string(at));
        }
    const bool has[2] = {reports[0].received, reports[1].received};
    if (!has[0] && !has[1])
        return deadlinePassed ? verdict(MatchVerdict::Kind::Nothing, -1, "no side reported")
                              : MatchVerdict();
    if (has[0] != has[1]) {
        if (!deadlinePassed)
            return MatchVerdict();
        const int side = has[0] ? 0 : 1;
        const int silent = 1 - side;
        const RecordingReport& r = reports[side];
        if (r.ending == LADDER_ENDED_I_LEFT || proven(reports, sent, side))
            return fromOne(r, side, "the other side sent nothing");
        if (sent[silent].empty())
            return verdict(MatchVerdict::Kind::Nothing, -1,
                           std::string(SIDE[silent]) +
                               " sent none of its own controls: nothing proves the recording");
        return verdict(MatchVerdict::Kind::Rated, side,
                       std::string(SIDE[silent]) + " stopped sending its controls at update " +
                           std::to_string(sent[silent].size()) + " and sent no recording");
    }

    // Both verified: they must tell the same match.
    const RecordingReport& a = reports[0];
    const RecordingReport& b = reports[1];
    const std::size_t common = std::min(a.controls.size(), b.controls.size());
    const bool samePrefix =
        std::equal(a.controls.begin(), a.controls.begin() + common, b.controls.begin());
    const bool bothComplete = complete(a) && complete(b);
    if (!samePrefix || (bothComplete && (a.updates != b.updates || a.winner != b.winner)))
        return verdict(MatchVerdict::Kind::Held, -1, "the two recordings disagree");
    if (bothComplete)
        return verdict(MatchVerdict::Kind::Rated, a.winner, "both recordings agree");
    for (int side = 0; side < 2; ++side)
        if (complete(reports[side]) && proven(reports, sent, side))
            return fromOne(reports[side], side, "the other side broke off at its end");
    // Broken off (or played out further than the other side vouches for).
    const bool left[2] = {a.ending == LADDER_ENDED_I_LEFT, b.ending == LADDER_ENDED_I_LEFT};
    if (left[0] != left[1]) {
        const int quitter = left[0] ? 0 : 1;
        return verdict(MatchVerdict::Kind::Rated, 1 - quitter,
                       std::string(SIDE[quitter]) + " left the match");
    }
    // The longer recording counts when the other side vouches for all of it;
    // the shorter one always is (the longer agrees with it).
    const int longer = a.updates >= b.updates ? 0 : 1;
    const RecordingReport& judged =
        proven(reports, sent, longer) ? reports[longer] : reports[1 - longer];
    if (judged.armor[0] == judged.armor[1])
        return verdict(MatchVerdict::Kind::Nothing, -1, "the match broke off level");
    const int behind = judged.armor[0] < judged.armor[1] ? 0 : 1;
    return verdict(MatchVerdict::Kind::Rated, 1 - behind,
                   std::string("the match broke off with ") + SIDE[behind] + " behind");
}
