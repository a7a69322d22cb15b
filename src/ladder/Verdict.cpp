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

bool complete(const MatchReport& r) {
    return r.over && r.ending == LADDER_ENDED_PLAYED;
}

// The result one verified recording shows, the other side having nothing to
// say against it.
MatchVerdict fromOne(const MatchReport& r, int side, const char* otherSaid) {
    if (complete(r))
        return verdict(MatchVerdict::Kind::Rated, r.winner,
                       std::string("the result stands: ") + otherSaid);
    if (r.ending == LADDER_ENDED_I_LEFT)
        return verdict(MatchVerdict::Kind::Rated, 1 - side,
                       std::string(SIDE[side]) + " left the match");
    return verdict(MatchVerdict::Kind::Rated, side,
                   std::string(SIDE[1 - side]) + " left the match and sent nothing");
}

} // namespace

MatchVerdict decideMatch(const MatchReport reports[2], bool deadlinePassed) {
    for (int s = 0; s < 2; ++s)
        if (reports[s].received && !reports[s].verified)
            return verdict(MatchVerdict::Kind::Held, -1,
                           std::string(SIDE[s]) + "'s recording does not hold: " + reports[s].why);
    const bool has[2] = {reports[0].received, reports[1].received};
    if (!has[0] && !has[1])
        return deadlinePassed ? verdict(MatchVerdict::Kind::Nothing, -1, "no side reported")
                              : MatchVerdict();
    if (has[0] != has[1]) {
        if (!deadlinePassed)
            return MatchVerdict();
        const int side = has[0] ? 0 : 1;
        return fromOne(reports[side], side, "the other side sent nothing");
    }

    // Both verified: they must tell the same match.
    const MatchReport& a = reports[0];
    const MatchReport& b = reports[1];
    const std::size_t common = std::min(a.controls.size(), b.controls.size());
    const bool samePrefix =
        std::equal(a.controls.begin(), a.controls.begin() + common, b.controls.begin());
    const bool bothComplete = complete(a) && complete(b);
    if (!samePrefix || (bothComplete && (a.updates != b.updates || a.winner != b.winner)))
        return verdict(MatchVerdict::Kind::Held, -1, "the two recordings disagree");
    if (bothComplete)
        return verdict(MatchVerdict::Kind::Rated, a.winner, "both recordings agree");
    if (complete(a) || complete(b)) {
        const int side = complete(a) ? 0 : 1;
        return fromOne(reports[side], side, "the other side broke off at its end");
    }
    // Broken off on both sides.
    const bool left[2] = {a.ending == LADDER_ENDED_I_LEFT, b.ending == LADDER_ENDED_I_LEFT};
    if (left[0] != left[1]) {
        const int quitter = left[0] ? 0 : 1;
        return verdict(MatchVerdict::Kind::Rated, 1 - quitter,
                       std::string(SIDE[quitter]) + " left the match");
    }
    const MatchReport& longer = a.updates >= b.updates ? a : b;
    if (longer.armor[0] == longer.armor[1])
        return verdict(MatchVerdict::Kind::Nothing, -1, "the match broke off level");
    const int behind = longer.armor[0] < longer.armor[1] ? 0 : 1;
    return verdict(MatchVerdict::Kind::Rated, 1 - behind,
                   std::string("the match broke off with ") + SIDE[behind] + " behind");
}
