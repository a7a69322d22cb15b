/*
 * Checks the rules by which a ladder match is judged, players are paired and messages are framed,
 * signed and read. The verdict table gives decideMatch two reports, the two control streams and
 * whether the deadline has passed, in the order green, red. The queue tests pass their own clock
 * in milliseconds, so a wait is just a larger number. In the protocol tests bytes go through
 * LadderFramer, then decodeLadder, then ladderSignatureValid, and each step needs what the one
 * before it produced.
 */
#include "ladder/LadderProtocol.h"
#include "ladder/QuickMatch.h"
#include "ladder/Verdict.h"

#include <gtest/gtest.h>

namespace {

// A recording that arrived and holds. Armour defaults to 100 on both sides, so a match that broke
// off is level unless a case passes other values.
RecordingReport report(bool over, int winner, std::vector<std::uint16_t> controls,
                       std::uint8_t ending = LADDER_ENDED_PLAYED, float green = 100,
                       float red = 100) {
    RecordingReport r;
    r.received = true;
    r.verified = true;
    r.over = over;
    r.winner = winner;
    r.controls = std::move(controls);
    // Derived from the controls so that length and content cannot disagree: match counts 4
    // updates, shorter counts 2.
    r.updates = static_cast<std::int64_t>(r.controls.size());
    r.ending = ending;
    r.armor[0] = green;
    r.armor[1] = red;
    return r;
}

// A side that has sent no recording, with each field at its default. The deadline flag then
// decides whether the other side is still waited for.
RecordingReport none() {
    return RecordingReport();
}

// A recording that came in but does not hold: received is set, verified is left alone and why
// gives the reason. It differs from none(), since here the side did report.
RecordingReport refused() {
    RecordingReport r;
    r.received = true;
    r.why = "it plays otherwise than recorded";
    return r;
}

} // namespace

// Tank t's own controls of the updates, as its side streams them.
std::vector<std::uint8_t> own(const std::vector<std::uint16_t>& controls, int t) {
    std::vector<std::uint8_t> out;
    // One byte for each update, in order, so the length of a stream tells how far its side vouches
    // for the match.
    for (std::uint16_t c : controls)
        out.push_back(tankControlsOf(c, t));
    return out;
}

TEST(Verdict, WhatTheReportsProve) {
    using K = MatchVerdict::Kind;
    // Green's bits low, red's high (packControls).
    const std::vector<std::uint16_t> match = {1, 2 | 5 << 6, 3 | 7 << 6, 4 | 1 << 6};
    // Differs from match only in green's third update, 9 instead of 3. Red's controls are the
    // same, so own(other, 1) would equal own(match, 1), and the mismatch lies on green's side
    // alone.
    const std::vector<std::uint16_t> other = {1, 2 | 5 << 6, 9 | 7 << 6, 4 | 1 << 6};
    // The first two updates of match, unchanged. It agrees with the longer recording as far as it
    // goes, which makes it a match broken off early and not a contradiction.
    const std::vector<std::uint16_t> shorter = {1, 2 | 5 << 6};
    // The same match with red's controls made up (red left alone throughout).
    const std::vector<std::uint16_t> redForged = {1, 2, 3, 4};
    // With green in the low six bits and red above them, 2 | 5 << 6 is 322 and splits into 2 and
    // 5. So g holds 1, 2, 3, 4 and r holds 0, 5, 7, 1.
    const std::vector<std::uint8_t> g = own(match, 0), r = own(match, 1);
    // Streams that stop after two updates. They vouch for the start of match and say nothing about
    // its last two updates.
    const std::vector<std::uint8_t> gShort = own(shorter, 0), rShort = own(shorter, 1);
    const std::vector<std::uint8_t> nothing;
    // One situation and its expected verdict. Winner 0 is green, 1 is red and -1 a draw; for a
    // kind other than Rated the -1 is a filler that is not compared. The cases often come in pairs
    // that differ in one input. For example, green reports four updates with armour 100 to 10 and
    // red reports two at a level score: with rShort the tail is not vouched for and nothing is
    // rated, with the full r green wins.
    struct Case {
        const char* what;
        RecordingReport green, red;
        std::vector<std::uint8_t> sentGreen, sentRed;
        bool deadline;
        K kind;
        int winner;
    } cases[] = {
        {"both agree", report(true, 1, match), report(true, 1, match), g, r, false, K::Rated, 1},
        {"both agree on a draw", report(true, -1, match), report(true, -1, match), g, r, false,
         K::Rated, -1},
        {"both agree, streams not yet all in", report(true, 1, match), report(true, 1, match),
         gShort, rShort, false, K::Rated, 1},
        {"one control differs", report(true, 1, match), report(true, 1, other), g, r, false,
         K::Held, -1},
        {"each claims its own win", report(true, 0, match), report(true, 1, match), g, r, false,
         K::Held, -1},
        {"a recording that does not hold", refused(), report(true, 1, match), g, r, false, K::Held,
         -1},
        {"one that does not hold waits for the other side", refused(), none(), g, r, false,
         K::Pending, -1},
        {"one that does not hold, the other silent", refused(), none(), g, r, true, K::Held, -1},
        {"a recording against its own side's stream", report(true, 1, match),
         report(true, 1, match), own(other, 0), r, false, K::Held, -1},
        {"one silent, before the deadline", report(true, 0, match), none(), g, r, false, K::Pending,
         -1},
        {"one silent after the deadline, its stream matches: it stands", none(),
         report(true, 0, match), g, r, true, K::Rated, 0},
        {"one silent, the recording gives it other controls than it sent", none(),
         report(true, 1, redForged), g, r, true, K::Held, -1},
        {"a made-up recording waits for the other side", none(), report(true, 1, redForged), g, r,
         false, K::Pending, -1},
        {"one silent that sent none of its controls", report(true, 0, match), none(), g, nothing,
         true, K::Nothing, -1},
        {"the silent side's stream stops early: it left", report(true, 0, match), none(), g, rShort,
         true, K::Rated, 0},
        {"the silent side left a match unfinished",
         report(false, -1, shorter, LADDER_ENDED_PARTNER), none(), gShort, rShort, true, K::Rated,
         0},
        {"a side that says it left", report(false, -1, shorter, LADDER_ENDED_I_LEFT), none(),
         gShort, nothing, true, K::Rated, 1},
        {"one played out, the other broke off at the end", report(true, 1, match),
         report(false, -1, shorter, LADDER_ENDED_PARTNER), g, r, false, K::Rated, 1},
        {"played out further than the other side vouches: judged where it broke off",
         report(true, 0, match), report(false, -1, shorter, LADDER_ENDED_PARTNER, 20, 80), g,
         rShort, false, K::Rated, 1},
        {"broke off, green behind", report(false, -1, shorter, LADDER_ENDED_PARTNER, 20, 80),
         report(false, -1, shorter, LADDER_ENDED_PARTNER, 20, 80), gShort, rShort, false, K::Rated,
         1},
        {"broke off level", report(false, -1, shorter, LADDER_ENDED_PARTNER),
         report(false, -1, shorter, LADDER_ENDED_PARTNER), gShort, rShort, false, K::Nothing, -1},
        {"broke off: the longer tail red never vouched for is not read",
         report(false, -1, match, LADDER_ENDED_PARTNER, 100, 10),
         report(false, -1, shorter, LADDER_ENDED_PARTNER), g, rShort, false, K::Nothing, -1},
        {"broke off: the longer recording counts where both vouch for it",
         report(false, -1, match, LADDER_ENDED_PARTNER, 100, 10),
         report(false, -1, shorter, LADDER_ENDED_PARTNER), g, r, false, K::Rated, 0},
        {"broke off, red says it left", report(false, -1, shorter, LADDER_ENDED_PARTNER),
         report(false, -1, shorter, LADDER_ENDED_I_LEFT), gShort, rShort, false, K::Rated, 0},
        {"nobody reported", none(), none(), g, r, true, K::Nothing, -1},
        {"nobody reported yet", none(), none(), g, r, false, K::Pending, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The index is the side, green 0 and red 1, the same numbering as the winner. Swapping
        // either array would turn the expected winners round.
        const RecordingReport reports[2] = {c.green, c.red};
        const std::vector<std::uint8_t> sent[2] = {c.sentGreen, c.sentRed};
        const MatchVerdict v = decideMatch(reports, sent, c.deadline);
        EXPECT_EQ(v.kind, c.kind) << v.reason;
        // The winner has a meaning only in a rated verdict, so the other kinds are checked by kind
        // alone.
        if (c.kind == K::Rated) {
            EXPECT_EQ(v.winner, c.winner) << v.reason;
        }
    }
}

TEST(QuickMatch, PairsTheClosestAndWidensWithTheWait) {
    QuickMatchQueue q;
    // The arguments are the player, the rating and the time of joining in milliseconds.
    ASSERT_TRUE(q.add(1, 1500, 0));
    ASSERT_TRUE(q.add(2, 2100, 0));
    ASSERT_TRUE(q.add(3, 1560, 0));
    EXPECT_FALSE(q.add(3, 1560, 0)); // waits once
    // 1 and 3 are close; 2 is far from everyone.
    std::vector<QuickMatchPair> p = q.pair(0);
    // Players 1 and 3 are 60 apart, inside the starting window of 100. Player 2 is 540 from the
    // nearer of them and stays in the queue.
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].a, 1u);
    EXPECT_EQ(p[0].b, 3u);
    // A newcomer far from 2: no pair until the window has grown enough.
    ASSERT_TRUE(q.add(4, 1400, 10000));
    // Player 2 has waited 10 s, so its window is 100 + 25 * 10 = 350, half of the 700 needed to
    // reach the newcomer.
    EXPECT_TRUE(q.pair(10000).empty());
    // 700 apart: 2 has waited long enough for 100 + 25 a second to reach it.
    EXPECT_TRUE(q.pair(23000).empty());
    // At 23 s the window was 675, just short. At 24 s it is 100 + 600 = 700, so a difference equal
    // to the window already counts as within reach.
    p = q.pair(24000);
    ASSERT_EQ(p.size(), 1u);
    // The one who has waited longer comes first in the pair, although it has the higher rating.
    EXPECT_EQ(p[0].a, 2u);
    // Pairing takes both players out of the queue, so neither can be paired a second time.
    EXPECT_EQ(q.size(), 0u);
}

TEST(QuickMatch, AnyoneWithin30SecondsWhoeverElseWaits) {
    QuickMatchSettings s;
    s.widenPerSecond = 0; // the window never widens by itself
    QuickMatchQueue q(s);
    // The two are 2900 apart. With no widening, the rating window cannot bring them together and
    // only the 30 second rule is left to do it.
    q.add(1, 100, 0);
    q.add(2, 3000, 5000);
    EXPECT_TRUE(q.pair(29999).empty());
    // Player 1 has waited 30 s but player 2 only 25 s, so it is enough that one of the two has
    // reached the limit.
    EXPECT_EQ(q.pair(30000).size(), 1u);
}

TEST(LadderProtocol, NamesTheLadderTakes) {
    // Both ends of the length range are here, 2 and 16 characters, along with the inner space,
    // point, hyphen and underscore that a name may hold.
    const char* good[] = {"Anna", "Boris K.", "x-1_y", "ab", "1234567890123456"};
    // One character is too short and 17 are too many. Spaces at either end or doubled are refused,
    // as are a tab, a letter outside ASCII and angle brackets.
    const char* bad[] = {"",       "a",    " Anna", "Anna ", "An  na", "12345678901234567",
                         "An\tna", "Änna", "a<b>"};
    for (const char* n : good)
        EXPECT_TRUE(ladderNameValid(n)) << n;
    for (const char* n : bad)
        EXPECT_FALSE(ladderNameValid(n)) << n;
}

TEST(LadderProtocol, SignedRequestsReadBackAndRefuseAnyChange) {
    LadderKey key, other;
    // Asserted and not just expected, since nothing below means anything without a key to sign
    // with.
    ASSERT_TRUE(makeLadderKey(key));
    ASSERT_TRUE(makeLadderKey(other));
    std::uint8_t challenge[LADDER_CHALLENGE_SIZE] = {1, 2, 3};
    LadderMessage m;
    m.type = LADDER_RECORDING;
    m.matchId = "ABCDEF234567";
    m.flag = LADDER_ENDED_PLAYED;
    m.blob = {9, 8, 7};
    const std::vector<std::uint8_t> frame = encodeLadder(m, &key, challenge, 7);
    // The first four bytes announce the length, so a frame with any body is longer than that.
    ASSERT_GT(frame.size(), 4u);
    LadderFramer framer;
    // Three bytes do not even complete the length, so the framer has to keep them and report no
    // frame yet.
    framer.add(frame.data(), 3); // a frame in pieces
    std::vector<std::uint8_t> body;
    EXPECT_FALSE(framer.next(body));
    framer.add(frame.data() + 3, frame.size() - 3);
    ASSERT_TRUE(framer.next(body));
    LadderMessage back;
    ASSERT_EQ(decodeLadder(body.data(), body.size(), back), LadderFault::None);
    EXPECT_EQ(back.matchId, m.matchId);
    EXPECT_EQ(back.blob, m.blob);
    EXPECT_EQ(back.sequence, 7u);
    // The signature is checked over the raw body together with the challenge, which is why the
    // body must stay alive after decoding.
    EXPECT_TRUE(ladderSignatureValid(body.data(), back, challenge));
    // Another connection's challenge, any byte changed: refused.
    std::uint8_t otherChallenge[LADDER_CHALLENGE_SIZE] = {1, 2, 4};
    EXPECT_FALSE(ladderSignatureValid(body.data(), back, otherChallenge));
    // Starts behind the two magic bytes, the version and the type, then tries every fifth byte.
    for (std::size_t i = 4; i < body.size(); i += 5) {
        std::vector<std::uint8_t> changed = body;
        changed[i] ^= 0x10;
        LadderMessage c;
        // A flipped bit may already make the body unreadable, for example in a length, and that
        // counts as refused too. Only a body that still decodes needs its signature to fail.
        if (decodeLadder(changed.data(), changed.size(), c) == LadderFault::None) {
            EXPECT_FALSE(ladderSignatureValid(changed.data(), c, challenge)) << "byte " << i;
        }
    }
    // Re-encoded, what was read is the same frame; so is it written as read.
    EXPECT_EQ(encodeLadder(back, &key, challenge, 7), frame);
    // No key is passed here, so the signature has to be the one that was read.
    EXPECT_EQ(encodeLadderAsRead(back), frame);
}

TEST(LadderProtocol, MalformedFramesAreRefused) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> body;
        LadderFault fault;
    } cases[] = {
        {"empty", {}, LadderFault::NotLadder},
        {"not the magic", {'X', 'L', 1, LADDER_QUEUED}, LadderFault::NotLadder},
        {"another version", {'F', 'L', 9, LADDER_QUEUED}, LadderFault::Version},
        {"unknown type", {'F', 'L', 1, 200}, LadderFault::UnknownType},
        {"a byte too many", {'F', 'L', 1, LADDER_QUEUED, 0}, LadderFault::BadSize},
        {"a name cut short", {'F', 'L', 1, LADDER_ACCOUNT, 5, 'A'}, LadderFault::BadSize},
        {"a side out of range",
         {'F', 'L', 1, LADDER_PAIRED, 1, 'M', 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         LadderFault::BadValue},
    };
    // These bodies skip the framer and so carry no length in front: magic, version and type come
    // first. In "a name cut short" the 5 promises five characters and one follows; in the last
    // case the 7 stands where the side belongs.
    for (const Case& c : cases) {
        LadderMessage m;
        EXPECT_EQ(decodeLadder(c.body.data(), c.body.size(), m), c.fault) << c.what;
    }
    // A frame announcing more than the most a frame may hold breaks the stream.
    LadderFramer framer;
    // The high byte comes first, so this announces 0x7f000000, more than two thousand million
    // bytes.
    const std::uint8_t huge[] = {0x7f, 0, 0, 0};
    framer.add(huge, 4);
    std::vector<std::uint8_t> body;
    EXPECT_FALSE(framer.next(body));
    // next() also returns false when it merely waits for more bytes; broken() tells the two apart.
    EXPECT_TRUE(framer.broken());
}
