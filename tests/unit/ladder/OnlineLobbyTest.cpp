#include "OnlineTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Looks for a line with exactly this text and ink. Part of a line does not match, and the same
// text in another colour counts as not shown, which is how the tests tell a selected entry from
// the others.
bool shows(const OnlineLobby& lobby, const std::string& text, OnlineInk ink) {
    for (const OnlineLine& line : lobby.view().lines)
        if (line.text == text && line.ink == ink)
            return true;
    return false;
}

// Online as Anna with a new account, at the entries.
struct AtMenu : Online {
    // The first pass sends the hello, and the second takes in the account and opens the menu.
    // Without the second pass a test would press its keys before the entries are there.
    AtMenu() : Online("203.0.113.5:27600", "Anna") {
        idle();
        ladder.answer(account("Anna"));
        idle();
    }
};

} // namespace

TEST(OnlineLobby, GoesOnlineWithTheNameOnceTheLadderWelcomes) {
    Online o("203.0.113.5:27600", "Anna");
    // Connected but not yet welcomed: the lobby must wait and show that it is waiting.
    o.ladder.isReady = false;
    o.idle();
    EXPECT_TRUE(o.ladder.sent.empty()); // nothing can be signed before the welcome
    EXPECT_TRUE(shows(o.lobby, "going online as Anna at 203.0.113.5:27600 ...", OnlineInk::Yellow));
    o.ladder.isReady = true;
    o.idle();
    // Exactly one message, so the earlier pass left no hello behind that would now go out twice.
    ASSERT_EQ(o.ladder.types(), std::vector<int>{LADDER_HELLO});
    EXPECT_EQ(o.ladder.sent[0].name, "Anna");
    o.ladder.answer(Online::account("Anna"));
    const OnlineLobby::Pass p = o.idle();
    EXPECT_TRUE(p.draw);
    EXPECT_EQ(o.lobby.stage(), OnlineLobby::Stage::Menu);
    // Ratings travel in tenths, so 15000 is shown as 1500.0. The question mark goes with the
    // provisional note below it.
    EXPECT_TRUE(shows(o.lobby, "Anna: rating 1500.0?, 0 rated matches", OnlineInk::White));
    EXPECT_TRUE(shows(o.lobby, "(provisional until 10 rated matches)", OnlineInk::Black));
    // Yellow marks the selected entry and black the others, so the menu opens on the quick match.
    EXPECT_TRUE(shows(o.lobby, "Quick match", OnlineInk::Yellow));
    EXPECT_TRUE(shows(o.lobby, "Watch a live match", OnlineInk::Black));
}

TEST(OnlineLobby, WhatStopsGoingOnline) {
    // Each case fails for one reason: no server, no connection, no welcome in time, or an error
    // from the ladder. A wait of 10 ms means the failure must show in the first pass; the timeout
    // case waits 10 ms beyond the limit.
    struct Case {
        const char* what;
        std::string server;
        bool connected;
        std::string why;
        LadderMessage answer;
        std::uint64_t wait;
        std::string shown;
    } cases[] = {
        {"no ladder set",
         "",
         true,
         "",
         {},
         10,
         "no ladder set: put ladder.server = HOST[:PORT] in settings.cfg"},
        {"the connection refused",
         "192.0.2.9",
         false,
         "no ladder answers at 192.0.2.9: refused",
         {},
         10,
         "no ladder answers at 192.0.2.9: refused"},
        {"no answer in time",
         "192.0.2.9",
         true,
         "",
         {},
         ONLINE_CONNECT_MS + 10,
         "no ladder answers at 192.0.2.9"},
        {"the name taken", "192.0.2.9", true, "",
         [] {
             LadderMessage e;
             e.type = LADDER_ERROR;
             e.flag = LADDER_ERR_NAME_TAKEN;
             e.text = "the name Anna belongs to another player's key";
             return e;
         }(),
         10, "the name Anna belongs to another player's key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Online o(c.server, "Anna");
        o.ladder.isConnected = c.connected;
        o.ladder.why = c.why;
        // Queued ahead of the single pass below, which therefore has to deal with it. The other
        // cases leave the message at its default and send nothing.
        if (c.answer.type == LADDER_ERROR)
            o.ladder.answer(c.answer);
        // Only the timeout case waits longer. It must also hold back the welcome, or the lobby
        // would go on to its hello instead of running out of time.
        if (c.wait > 10)
            o.ladder.isReady = false;
        o.idle(c.wait);
        EXPECT_EQ(o.lobby.stage(), OnlineLobby::Stage::Failed);
        EXPECT_TRUE(shows(o.lobby, c.shown, OnlineInk::Red)) << o.lobby.view().lines[0].text;
        // From the failed stage ESC leaves the lobby at once, since there is no menu to return to.
        EXPECT_TRUE(o.tap(&ScreenKeys::esc).leave);
    }
}

TEST(OnlineLobby, QuickMatchWaitsIsPairedPlaysAndShowsTheVerdict) {
    AtMenu o;
    // The first entry is selected on opening, so ENTER alone joins the queue.
    o.tap(&ScreenKeys::enter);
    ASSERT_EQ(o.ladder.sent.back().type, LADDER_QUEUE);
    EXPECT_EQ(o.lobby.stage(), OnlineLobby::Stage::Queued);
    o.idle(12000);
    EXPECT_TRUE(
        shows(o.lobby, "waiting for an opponent near your rating: 12 s", OnlineInk::Yellow));
    // ESC calls the wait off.
    o.tap(&ScreenKeys::esc);
    // ESC in the queue does two things: it tells the ladder, so that no opponent is paired with
    // someone who has gone, and it returns to the menu without leaving the lobby.
    EXPECT_EQ(o.ladder.sent.back().type, LADDER_CANCEL);
    EXPECT_EQ(o.lobby.stage(), OnlineLobby::Stage::Menu);

    // Joins again after the cancel, which shows that a called off wait does not block the next
    // one.
    o.tap(&ScreenKeys::enter);
    LadderMessage paired;
    paired.type = LADDER_PAIRED;
    paired.matchId = "ABCDEF234567";
    paired.side = 1;
    paired.arena = "duel.txt";
    paired.name = "Boris";
    paired.rating = 15000;
    o.ladder.answer(paired);
    const OnlineLobby::Pass p = o.idle();
    // The lobby does not play the match itself. It passes the pairing to its caller and expects
    // played() afterwards.
    ASSERT_TRUE(p.play);
    EXPECT_EQ(p.paired.matchId, "ABCDEF234567");
    EXPECT_EQ(p.paired.side, 1);
    EXPECT_TRUE(shows(o.lobby, "paired with Boris (1500.0) on duel.txt", OnlineInk::White));

    // Neither sent nor rated is set here, so the lobby still has to send the recording and wait
    // for the verdict.
    OnlinePlayed played;
    played.recording = {1, 2, 3};
    played.ending = LADDER_ENDED_PLAYED;
    o.lobby.played(played, o.nowMs);
    const LadderMessage& sent = o.ladder.sent.back();
    EXPECT_EQ(sent.type, LADDER_RECORDING);
    // The match id is not part of what played() receives; the lobby has kept it from the pairing.
    EXPECT_EQ(sent.matchId, "ABCDEF234567");
    EXPECT_EQ(sent.flag, LADDER_ENDED_PLAYED);
    EXPECT_EQ(sent.blob, (std::vector<std::uint8_t>{1, 2, 3}));
    o.idle();
    EXPECT_TRUE(shows(o.lobby, "waiting for the ladder's verdict ...", OnlineInk::Yellow));

    LadderMessage rated;
    rated.type = LADDER_RATED;
    rated.matchId = "ABCDEF234567";
    rated.flag = LADDER_RATED_CHANGE;
    rated.rating = 15000;
    // In tenths again: 16623 - 15000 = 1623, shown as +162.3.
    rated.newRating = 16623;
    rated.newDeviation = 2903;
    o.ladder.answer(rated);
    const OnlineLobby::Pass v = o.idle();
    ASSERT_EQ(v.messages.size(), 1u);
    EXPECT_EQ(v.messages[0], "rated: your rating 1500.0 -> 1662.3 (+162.3)");
    EXPECT_EQ(o.lobby.stage(), OnlineLobby::Stage::Menu);
    // No new account message has come, so the lobby itself takes over the new rating and counts
    // the match, from 0 to 1.
    EXPECT_TRUE(shows(o.lobby, "Anna: rating 1662.3?, 1 rated matches", OnlineInk::White));
    EXPECT_TRUE(shows(o.lobby, "rated: your rating 1500.0 -> 1662.3 (+162.3)", OnlineInk::Green));
}

TEST(OnlineLobby, VerdictsThatChangeNothing) {
    struct Case {
        std::uint8_t outcome;
        std::vector<std::uint8_t> recording;
        std::uint8_t endingSent;
        std::string shown;
    } cases[] = {
        {LADDER_RATED_HELD,
         {7},
         LADDER_ENDED_PLAYED,
         "held for the ladder's operator: the two recordings disagree"},
        {LADDER_RATED_NOTHING, {}, LADDER_ENDED_NO_PATH, "not rated: the two recordings disagree"},
    };
    // The second case has an empty recording. Its match is reported as played out, yet the lobby
    // must send LADDER_ENDED_NO_PATH, because there is nothing for the ladder to replay.
    for (const Case& c : cases) {
        AtMenu o;
        o.tap(&ScreenKeys::enter);
        LadderMessage paired;
        paired.type = LADDER_PAIRED;
        paired.matchId = "M1";
        o.ladder.answer(paired);
        o.idle();
        OnlinePlayed played;
        played.recording = c.recording;
        played.ending = LADDER_ENDED_PLAYED;
        o.lobby.played(played, o.nowMs);
        // The ending that went out, which need not be the one handed to played().
        EXPECT_EQ(o.ladder.sent.back().flag, c.endingSent);
        LadderMessage rated;
        rated.type = LADDER_RATED;
        rated.flag = c.outcome;
        rated.rating = rated.newRating = 15000;
        rated.text = "the two recordings disagree";
        o.ladder.answer(rated);
        const OnlineLobby::Pass v = o.idle();
        ASSERT_EQ(v.messages.size(), 1u);
        EXPECT_EQ(v.messages[0], c.shown);
        // Neither outcome touches the account: the rating stays and the match is not counted.
        EXPECT_TRUE(shows(o.lobby, "Anna: rating 1500.0?, 0 rated matches", OnlineInk::White));
    }
}

TEST(OnlineLobby, AVerdictSeenOnTheResultsScreenIsTakenAsItCame) {
    AtMenu o;
    o.tap(&ScreenKeys::enter);
    LadderMessage paired;
    paired.type = LADDER_PAIRED;
    paired.matchId = "M1";
    o.ladder.answer(paired);
    o.idle();
    // Taken after the pairing, so the hello and the queue request are already included and any
    // further message shows up as a difference.
    const std::size_t before = o.ladder.sent.size();
    OnlinePlayed played;
    played.recording = {1};
    played.ending = LADDER_ENDED_PLAYED;
    // The results screen has already sent the recording and received the verdict. These two flags
    // keep the lobby from sending again and from waiting for an answer that has already come.
    played.sent = true;
    played.rated = true;
    played.verdict.type = LADDER_RATED;
    played.verdict.flag = LADDER_RATED_CHANGE;
    played.verdict.rating = 15000;
    played.verdict.newRating = 13377;
    o.lobby.played(played, o.nowMs);
    const OnlineLobby::Pass p = o.idle();
    EXPECT_EQ(o.ladder.sent.size(), before) << "the recording went already";
    // The message is not repeated, but the same text still stands in the menu, as checked below.
    EXPECT_TRUE(p.messages.empty()) << "the results screen showed it";
    EXPECT_EQ(o.lobby.stage(), OnlineLobby::Stage::Menu);
    // 13377 - 15000 = -1623 tenths. A loss is also green, since the colour marks a rated result
    // and not a gain.
    EXPECT_TRUE(shows(o.lobby, "rated: your rating 1500.0 -> 1337.7 (-162.3)", OnlineInk::Green));
    EXPECT_TRUE(shows(o.lobby, "Anna: rating 1337.7?, 1 rated matches", OnlineInk::White));
}

TEST(OnlineLobby, TheLiveMatchesAndARoomCode) {
    AtMenu o;
    // One step down from the quick match is the entry for live matches.
    o.tap(&ScreenKeys::down);
    o.tap(&ScreenKeys::enter);
    ASSERT_EQ(o.ladder.sent.back().type, LADDER_LIVE);
    // The request has gone out but no list has come, and until then the screen reads as an empty
    // one.
    EXPECT_TRUE(shows(o.lobby, "no live match to watch just now", OnlineInk::Black));
    LadderMessage live;
    live.type = LADDER_LIVE_LIST;
    // Each row holds the code, both names, both ratings in tenths, the arena and the seconds
    // played. 13377 is rounded to 1338, 83 seconds become 1:23, and a rating of 0 is shown as a
    // dash.
    live.live = {{"2HJ-HZM-9RC", "Carl", "Dora", 16623, 13377, "duel.txt", 83},
                 {"K7M-XQ4-PA2", "Emil", "Fay", 0, 0, "canyon.txt", 5}};
    o.ladder.answer(live);
    o.idle();
    EXPECT_TRUE(
        shows(o.lobby, "Carl (1662) against Dora (1338), 1:23, duel.txt", OnlineInk::Yellow));
    EXPECT_TRUE(shows(o.lobby, "Emil (-) against Fay (-), 0:05, canyon.txt", OnlineInk::Black));
    // Asked again every two seconds.
    const std::size_t asked = o.ladder.sent.size();
    o.idle(ONLINE_LIVE_REFRESH_MS);
    // Exactly one more request, so a single interval does not ask twice.
    EXPECT_EQ(o.ladder.sent.size(), asked + 1);
    EXPECT_EQ(o.ladder.sent.back().type, LADDER_LIVE);

    // The refresh has not been answered, and the list from before can still be chosen from.
    o.tap(&ScreenKeys::down);
    OnlineLobby::Pass p = o.tap(&ScreenKeys::enter);
    EXPECT_TRUE(p.watch);
    EXPECT_EQ(p.code, "K7M-XQ4-PA2");
    // Back from watching, the lobby returns to the list and not to the menu.
    o.lobby.watched(o.nowMs);
    o.idle();
    EXPECT_EQ(o.lobby.stage(), OnlineLobby::Stage::Live);

    // The code field, last: typed codes are read in capitals.
    o.tap(&ScreenKeys::down);
    o.typing.type("2hj-hzm-9rc");
    o.idle();
    // The field shows the letters as typed, with an underscore for the cursor; the capitals appear
    // only in the code handed to the caller.
    EXPECT_TRUE(shows(o.lobby, "a room code: 2hj-hzm-9rc_", OnlineInk::Yellow));
    p = o.tap(&ScreenKeys::enter);
    EXPECT_TRUE(p.watch);
    EXPECT_EQ(p.code, "2HJ-HZM-9RC");
    o.tap(&ScreenKeys::esc);
    EXPECT_EQ(o.lobby.stage(), OnlineLobby::Stage::Menu);
}

TEST(OnlineLobby, TheTopTen) {
    AtMenu o;
    // Going up from the first entry wraps round to Back, and once more reaches the top ten.
    o.tap(&ScreenKeys::up);
    o.tap(&ScreenKeys::up);
    o.tap(&ScreenKeys::enter);
    ASSERT_EQ(o.ladder.sent.back().type, LADDER_TOP);
    LadderMessage top;
    top.type = LADDER_TOP_LIST;
    // Name, rating and deviation in tenths, and the number of rated matches. With 12 matches the
    // first row has no question mark, while the second, with 1, keeps it.
    top.top = {{"Boris", 17010, 600, 12}, {"Anna", 16623, 2903, 1}};
    o.ladder.answer(top);
    o.idle();
    EXPECT_TRUE(shows(o.lobby, "1. Boris 1701.0 (12 rated matches)", OnlineInk::Black));
    // Yellow here marks the player's own row.
    EXPECT_TRUE(shows(o.lobby, "2. Anna 1662.3? (1 rated matches)", OnlineInk::Yellow));
    o.tap(&ScreenKeys::esc);
    EXPECT_EQ(o.lobby.stage(), OnlineLobby::Stage::Menu);
    // Back (below the top ten) leaves.
    o.tap(&ScreenKeys::down);
    EXPECT_TRUE(o.tap(&ScreenKeys::enter).leave);
}

TEST(OnlineLobby, ClosingWhileWaitingCallsTheWaitOff) {
    AtMenu o;
    o.tap(&ScreenKeys::enter);
    // No ESC and no further pass come before this, so close() itself has to send the cancel.
    // Otherwise the ladder would still hold the player in its queue.
    o.lobby.close();
    EXPECT_EQ(o.ladder.sent.back().type, LADDER_CANCEL);
}
