// The network screen's decisions, with the network scripted: what each key
// does in each stage, what is asked of the network and in which order, the
// messages, and the lines the screen shows.
#include "net/NetLobby.h"
#include "LobbyTestSupport.h"
#include "net/Protocol.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Each test builds its own lobby around a scripted network, typing source and LAN, feeds it passes
// of keys, and compares what comes back: the Pass with its messages and flags, the stage, the
// view's lines and the recorded network calls. The link is driven by writing linkState and
// linkMessage by hand; the lobby notices at its next pass, so an idle(), tap() or wait() has to
// stand between such a write and the check on it. Messages belong to the Pass that raised them,
// while lines stay in the view. The order in network.calls counts, with "stop" recorded ahead of a
// host or join.
const std::string DEFAULT_PORT = std::to_string(DEFAULT_NET_PORT);

TEST(NetLobby, TheChoiceMovesWithUpAndDownAndIsDrawnOnlyWhenItChanges) {
    Lobby l;
    NetLobby::Pass first = l.idle();
    EXPECT_TRUE(first.draw);
    ASSERT_EQ(l.lobby.view().lines.size(), 9u); // five choices, a gap, three lines
    EXPECT_EQ(l.lobby.view().lines[0], (LobbyLine{"Host a match", LobbyInk::Yellow}));
    EXPECT_EQ(l.lobby.view().lines[1], (LobbyLine{"Join a match", LobbyInk::Black}));
    EXPECT_EQ(l.lobby.view().lines[2], (LobbyLine{"Host over the internet", LobbyInk::Black}));
    EXPECT_EQ(l.lobby.view().lines[3], (LobbyLine{"Join over the internet", LobbyInk::Black}));
    EXPECT_EQ(l.lobby.view().lines[4],
              (LobbyLine{"Online: quick match, live matches, the ladder", LobbyInk::Black}));
    // Index 5 is the gap under the five choices, so 6 is the first of the three explaining lines
    // and 8 the last.
    EXPECT_EQ(l.lobby.view().lines[6].text,
              "(the other computer must reach this one's port " + DEFAULT_PORT + ")");
    EXPECT_FALSE(l.idle().draw) << "nothing changed";
    // down() leaves the key held until an idle() lets it go, so two calls in a row are one press.
    // This is what separates it from tap(), which can be repeated to move several steps.
    EXPECT_TRUE(l.down(&ScreenKeys::down).draw) << "acts when the key goes down";
    EXPECT_EQ(l.lobby.view().lines[1].ink, LobbyInk::Yellow);
    EXPECT_FALSE(l.down(&ScreenKeys::down).draw) << "held: no second move";
    l.idle();
    l.down(&ScreenKeys::up);
    EXPECT_EQ(l.lobby.view().lines[0].ink, LobbyInk::Yellow);
    // UP has to be released here. Without this pass the second down() would be a held key, as
    // checked above for DOWN, and the highlight would stay on entry 0 instead of wrapping to entry
    // 4.
    l.idle();
    l.down(&ScreenKeys::up);
    EXPECT_EQ(l.lobby.view().lines[4].ink, LobbyInk::Yellow) << "up from the top wraps";
    EXPECT_TRUE(l.network.calls.empty());
    // The last entry opens the Online screen, the network untouched.
    l.idle();
    l.down(&ScreenKeys::enter);
    // The request is read from the idle pass after the press, not from the pass in which ENTER
    // went down.
    EXPECT_TRUE(l.idle().online);
    EXPECT_TRUE(l.network.calls.empty());
}

TEST(NetLobby, HostingOpensThePortAsTheGreenPlayerAndSaysWhereToReachIt) {
    // The second argument is the name used when hosting. Left empty it falls back to the colour of
    // the seat, so the call below ends in Green; a guest's empty name becomes Red in the same way.
    Lobby l(NetworkStart(), "");
    l.idle();
    l.tap(&ScreenKeys::enter);
    // The lobby stops the network before it hosts, even when nothing was running, so a new port is
    // not opened on top of an earlier link.
    EXPECT_EQ(l.network.calls,
              (std::vector<std::string>{"stop", "host " + DEFAULT_PORT + " Green"}));
    EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Hosting);
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"Hosting on port " + DEFAULT_PORT,
                                                   "this computer: 192.0.2.5, 10.0.0.2",
                                                   "waiting for a guest to join ..."}));
    // No guest yet: ENTER starts nothing, and the footer does not offer it.
    EXPECT_EQ(l.lobby.view().hint, "(waiting for a guest; esc stops hosting)");

    // A guest arrives: the arena and both names, the host's marked as here.
    l.network.linkState = NetLink::State::Lobby;
    // The guest's arrival is not a key press. The lobby has to see the changed link state by
    // itself in an idle pass and ask for a redraw, or the host would go on reading that it waits.
    EXPECT_TRUE(l.idle().draw);
    EXPECT_EQ(l.lobby.view().hint, "(enter starts the match, esc stops hosting)");
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"Hosting on port " + DEFAULT_PORT,
                                                   "this computer: 192.0.2.5, 10.0.0.2",
                                                   "arena: canyon.txt", "green: Green (here)",
                                                   "red: Bob", "press enter to start the match"}));
    EXPECT_EQ(l.lobby.view().lines[3].ink, LobbyInk::Green);
    EXPECT_EQ(l.lobby.view().lines[4].ink, LobbyInk::Red);

    // ENTER starts a match; one that cannot be sent is said on the band.
    l.tap(&ScreenKeys::enter);
    EXPECT_EQ(l.network.calls.back(), "start");
    // The first start was accepted, but the scripted link still says Lobby, so ENTER may ask
    // again. The second request is refused, and the reason comes back in the Pass of that same
    // press.
    l.network.startWorks = false;
    const NetLobby::Pass refused = l.tap(&ScreenKeys::enter);
    EXPECT_EQ(refused.messages, (std::vector<std::string>{"the guest left"}));

    // The match is agreed: the shell plays it and the screen is drawn afresh.
    l.network.linkState = NetLink::State::Ready;
    EXPECT_TRUE(l.idle().playMatch);
    l.network.linkState = NetLink::State::MatchOver;
    // The count is taken just before returned() because the lobby may have cleared the typed keys
    // earlier. What matters is that returned() clears them once more, so keys pressed during the
    // match are not read as typing here.
    const int clears = l.typing.clears;
    l.lobby.returned(l.typing);
    EXPECT_GT(l.typing.clears, clears);
    EXPECT_TRUE(l.idle().draw);
}

// Back from a match this computer left (ESC): its link is over without a
// fault, and the screen says what now holds at once, never "connecting".
TEST(NetLobby, BackFromAMatchThisComputerLeftTheScreenSaysWhatNowHolds) {
    struct Case {
        const char* what;
        NetworkStart start;
        // Applied after the match has been played, since the first attempt to host has to succeed
        // for the case to get that far.
        bool hostWorks;
        NetLobby::Stage stage;
        // Compared with the tail of the recorded calls, as the opening has already put a stop and
        // a host or join in front. For the guest the whole record is stop, join, stop: the tail of
        // two shows that the return ended the link and did not connect again.
        std::vector<std::string> lastCalls;
        // Compared with the head of the screen, so lines further down may differ. The guest's
        // second line is the field between brackets, padded with spaces to LOBBY_ADDRESS_WIDTH:
        // nine typed characters leave the width minus nine.
        std::vector<std::string> texts; // the first lines of the screen
    };
    NetworkStart host;
    host.mode = NetworkStart::Host;
    NetworkStart join;
    join.mode = NetworkStart::Join;
    join.address = "192.0.2.7";
    const Case cases[] = {
        {"a host listens again",
         host,
         true,
         NetLobby::Stage::Hosting,
         {"stop", "host " + DEFAULT_PORT + " Green"},
         {"Hosting on port " + DEFAULT_PORT, "this computer: 192.0.2.5, 10.0.0.2",
          "waiting for a guest to join ..."}},
        {"a host that cannot listen again is back at the choice",
         host,
         false,
         NetLobby::Stage::Choose,
         {"stop", "host " + DEFAULT_PORT + " Green"},
         {"Host a match", "Join a match"}},
        {"a guest is back at the address",
         join,
         true,
         NetLobby::Stage::JoinEntry,
         {"join 192.0.2.7 " + DEFAULT_PORT + " Red", "stop"},
         {"Join a match: the host's address (ADDRESS or ADDRESS:PORT)",
          "[192.0.2.7" + std::string(LOBBY_ADDRESS_WIDTH - 9, ' ') + "]"}},
    };
    for (const Case& c : cases) {
        // The mode in the start acts while the lobby opens, so it is already hosting or joined
        // here with no key pressed. Both names are empty, which puts Green and Red in the calls.
        Lobby l(c.start, "", "");
        l.network.linkState = NetLink::State::Ready;
        EXPECT_TRUE(l.idle().playMatch) << c.what;
        l.network.linkState = NetLink::State::Idle; // NetLink::leave
        l.network.hostWorks = c.hostWorks;
        l.lobby.returned(l.typing);
        // returned() itself hands nothing back that is checked here. The new lines, and the reason
        // when the port does not open again, are looked for in this first pass after it.
        const NetLobby::Pass back = l.idle();
        EXPECT_TRUE(back.draw) << c.what;
        EXPECT_EQ(l.lobby.stage(), c.stage) << c.what;
        // Guards the subtraction from end() below: with fewer calls than expected the iterator
        // would run off the front of the vector.
        ASSERT_GE(l.network.calls.size(), c.lastCalls.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(l.network.calls.end() - c.lastCalls.size(),
                                           l.network.calls.end()),
                  c.lastCalls)
            << c.what;
        const std::vector<std::string> texts = l.texts();
        ASSERT_GE(texts.size(), c.texts.size()) << c.what;
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + c.texts.size()), c.texts)
            << c.what;
        for (const std::string& t : texts)
            EXPECT_EQ(t.find("connecting"), std::string::npos) << c.what << ": " << t;
        if (c.stage == NetLobby::Stage::JoinEntry) {
            // Rows 0 to 2 are the prompt, the field and the cursor marker, so a note under the
            // field is row 3.
            ASSERT_GE(texts.size(), 4u) << c.what;
            EXPECT_EQ(texts[3], "you left the match") << c.what;
        }
        if (!c.hostWorks) {
            EXPECT_EQ(back.messages, (std::vector<std::string>{"port in use"})) << c.what;
        }
    }
}

TEST(NetLobby, AHostThatCannotOpenThePortStaysAtTheChoiceWithTheReason) {
    Lobby l;
    l.network.hostWorks = false;
    l.idle();
    const NetLobby::Pass pass = l.tap(&ScreenKeys::enter);
    // The reason travels in the Pass of the press that failed, and the stage does not move on
    // first: a refused port never shows the Hosting lines.
    EXPECT_EQ(pass.messages, (std::vector<std::string>{"port in use"}));
    EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Choose);
}

TEST(NetLobby, JoiningTypesTheAddressAndConnectsAsTheRedPlayer) {
    // The third argument is the name used when joining, kept apart from the hosting name. The join
    // call below has to carry Carol, not Alice.
    Lobby l(NetworkStart(), "Alice", "Carol");
    l.down(&ScreenKeys::down);
    l.tap(&ScreenKeys::enter);
    ASSERT_EQ(l.lobby.stage(), NetLobby::Stage::JoinEntry);
    EXPECT_TRUE(l.network.calls.empty());

    // ENTER, ESC, UP and DOWN in the typed keys are not typing.
    l.typing.type("192.0.2.7");
    // These codes arrive in the same stream as the characters, so they have to be skipped without
    // ending or splitting the text around them: the two typed pieces join up in the field.
    l.typing.scan(ENTRY_SCAN_ENTER);
    l.typing.scan(ENTRY_SCAN_UP);
    l.typing.type(":4000");
    l.idle();
    EXPECT_EQ(fieldText(l.lobby.field()), "192.0.2.7:4000");
    // Nine characters of address and five of ":4000" put the cursor at 14, just past the last one.
    EXPECT_EQ(l.lobby.cursor(), 14);
    // field() includes the padding and is what the screen draws; fieldText() gives the text
    // without it. The opening bracket takes one column, which is why the marker below is looked
    // for at 1 + 14.
    EXPECT_EQ(l.texts()[1], "[" + l.lobby.field() + "]");
    EXPECT_EQ(l.texts()[2].find('^'), 1u + 14u) << "the marker under the cursor";

    l.tap(&ScreenKeys::enter);
    EXPECT_EQ(l.network.calls, (std::vector<std::string>{"stop", "join 192.0.2.7 4000 Carol"}));
    EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Joined);
    EXPECT_EQ(l.texts(),
              (std::vector<std::string>{"Joined the match", "connecting to 192.0.2.7:4000 ..."}));

    // In the host's lobby: the host's name from the link, this one's marked.
    l.network.linkState = NetLink::State::Lobby;
    l.idle();
    EXPECT_EQ(l.texts()[2], "green: Bob");
    EXPECT_EQ(l.texts()[3], "red: Carol (here)");
    EXPECT_EQ(l.texts()[4], "waiting for the host to start the match");
    l.tap(&ScreenKeys::enter);
    // The last call is still the join, so ENTER on the guest's side sent no "start".
    EXPECT_EQ(l.network.calls.back(), "join 192.0.2.7 4000 Carol") << "only the host starts";
}

TEST(NetLobby, AnAddressThatCannotBeReadOrReachedIsSaidUnderTheField) {
    struct Case {
        const char* typed;
        bool joinWorks;
        std::string note;
    };
    // An empty field and an unreadable port get the same note: 99999 is above 65535, the highest
    // port there is. The third address reads well, so the network is asked and its own reason is
    // shown instead.
    const Case cases[] = {
        {"", true, "type the host's address, with :PORT if it is not " + DEFAULT_PORT},
        {"192.0.2.7:99999", true,
         "type the host's address, with :PORT if it is not " + DEFAULT_PORT},
        {"192.0.2.7", false, "port in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Join mode with no address opens on the page for typing one. With an address, as in the
        // test of lost connections, it connects at once.
        NetworkStart start;
        start.mode = NetworkStart::Join;
        Lobby l(start);
        l.network.joinWorks = c.joinWorks;
        l.typing.type(c.typed);
        l.tap(&ScreenKeys::enter);
        EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::JoinEntry);
        // The field's three lines, the note, then the games on this network
        // (a gap, their title, none heard).
        ASSERT_EQ(l.texts().size(), 4u + 3u);
        // The note is kept in the view in red, unlike a message, which is handed out once in a
        // Pass.
        EXPECT_EQ(l.lobby.view().lines[3], (LobbyLine{c.note, LobbyInk::Red}));
        // ESC goes back to the choice and forgets the note.
        l.tap(&ScreenKeys::esc);
        EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Choose);
        // After ESC the highlight is on the first choice, so one DOWN reaches Join a match. The
        // page then has six lines instead of seven: the note's line is gone altogether, not just
        // blank.
        l.down(&ScreenKeys::down);
        l.tap(&ScreenKeys::enter);
        EXPECT_EQ(l.texts().size(), 3u + 3u);
    }
}

TEST(NetLobby, ALostConnectionIsToldAndTheScreenGoesBackAStep) {
    // Joined: back to the address, the network stopped.
    {
        NetworkStart start;
        start.mode = NetworkStart::Join;
        start.address = "192.0.2.7";
        Lobby l(start);
        EXPECT_EQ(l.network.calls,
                  (std::vector<std::string>{"stop", "join 192.0.2.7 " + DEFAULT_PORT + " Red"}))
            << "--join connects at once";
        l.network.linkState = NetLink::State::Failed;
        l.network.linkMessage = "the host did not answer";
        const NetLobby::Pass pass = l.idle();
        EXPECT_EQ(pass.messages, (std::vector<std::string>{"the host did not answer"}));
        // The pass that finds the link failed hands out the message and changes the stage, but
        // leaves the drawing to the next pass, which is checked below.
        EXPECT_FALSE(pass.draw);
        EXPECT_EQ(l.network.calls.back(), "stop");
        EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::JoinEntry);
        EXPECT_TRUE(l.idle().draw);
        // The same reason is given twice: once as a message, and then as the note under the field,
        // where it stays while the address is corrected.
        EXPECT_EQ(l.lobby.view().lines[3].text, "the host did not answer");
    }
    // Hosting: the port opens again for the next guest; when it cannot, the
    // reason follows and the choice is back.
    for (bool reopens : {true, false}) {
        NetworkStart start;
        start.mode = NetworkStart::Host;
        // A port other than the default shows that reopening uses the port the player asked for
        // and does not fall back to DEFAULT_NET_PORT.
        start.port = 4100;
        Lobby l(start);
        EXPECT_TRUE(l.opened.messages.empty());
        EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Hosting) << "--host hosts at once";
        l.network.linkState = NetLink::State::Failed;
        l.network.linkMessage = "the guest left";
        // Set after the lobby has opened, so the first host call succeeds in both rounds and just
        // the reopening differs.
        l.network.hostWorks = reopens;
        const NetLobby::Pass pass = l.idle();
        EXPECT_EQ(l.network.calls.back(), "host 4100 Alice");
        if (reopens) {
            EXPECT_EQ(pass.messages, (std::vector<std::string>{"the guest left"}));
            EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Hosting);
        } else {
            // Both reasons fit in one pass, in the order they happened: first why the guest was
            // lost, then why no other can come.
            EXPECT_EQ(pass.messages, (std::vector<std::string>{"the guest left", "port in use"}));
            EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Choose);
        }
    }
}

// A lobby whose player has set a meeting service.
NetworkStart throughService() {
    NetworkStart start;
    start.meetingService = "meet.example.org";
    return start;
}

TEST(NetLobby, WithoutAMeetingServiceTheInternetEntriesSayHowToSetOne) {
    Lobby l;
    l.idle();
    EXPECT_EQ(l.texts().back(), "(none is set: give its address in Options, Meeting service)");
    // The numbers are rows of the choice counted from 0: 2 hosts over the internet and 3 joins.
    // Each round taps DOWN that many times and UP as many, so the next one starts from the top
    // again.
    for (int entry : {2, 3}) {
        SCOPED_TRACE(entry);
        for (int i = 0; i < entry; ++i)
            l.tap(&ScreenKeys::down);
        const NetLobby::Pass pass = l.tap(&ScreenKeys::enter);
        EXPECT_EQ(pass.messages,
                  (std::vector<std::string>{"no meeting service is set: put net.meetingService = "
                                            "HOST[:PORT] in settings.cfg"}));
        EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Choose);
        // The setting is checked before the network is touched, so not even the usual "stop" is
        // recorded.
        EXPECT_TRUE(l.network.calls.empty());
        for (int i = 0; i < entry; ++i)
            l.tap(&ScreenKeys::up);
    }
    Lobby set(throughService());
    set.idle();
    EXPECT_EQ(set.texts().back(), "(internet matches meet at meet.example.org)");
}

TEST(NetLobby, HostingOverTheInternetShowsTheRoomCodeLargeThenThePathFound) {
    Lobby l(throughService());
    l.tap(&ScreenKeys::down);
    l.tap(&ScreenKeys::down);
    l.tap(&ScreenKeys::enter);
    EXPECT_EQ(l.network.calls,
              (std::vector<std::string>{"stop", "host room meet.example.org Alice"}));
    EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Hosting);
    // The stage is Hosting for a direct game and for a room alike; internet() is what tells them
    // apart.
    EXPECT_TRUE(l.lobby.internet());
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"Hosting over the internet",
                                                   "asking meet.example.org for a room ..."}));

    // The service gave the room: its code, large, to be read out.
    l.network.code = "K7M-XQ4-PA2";
    EXPECT_TRUE(l.idle().draw);
    ASSERT_EQ(l.texts().size(), 4u);
    EXPECT_EQ(l.texts()[1], "the room code, for the other player to type:");
    // The third member of the line asks for large print. The lines checked elsewhere leave it out,
    // so their text has to come at the normal size.
    EXPECT_EQ(l.lobby.view().lines[2], (LobbyLine{"K7M-XQ4-PA2", LobbyInk::Yellow, true}));
    EXPECT_EQ(l.texts()[3], "waiting for a guest to join ...");

    // The guest is in: the path through the routers is said.
    l.network.linkState = NetLink::State::Lobby;
    // Once a guest is in, the code and its prompt are gone from the screen and the path takes a
    // line of its own below the two names.
    l.network.pathFound = "relayed";
    l.idle();
    EXPECT_EQ(l.texts(), (std::vector<std::string>{"Hosting over the internet", "arena: canyon.txt",
                                                   "green: Alice (here)", "red: Bob",
                                                   "path through the routers: relayed",
                                                   "press enter to start the match"}));
    l.tap(&ScreenKeys::enter);
    EXPECT_EQ(l.network.calls.back(), "start");

    // The guest leaves: its room takes no other, so a new room is opened.
    l.network.linkState = NetLink::State::Listening;
    l.network.linkMessage = "Bob left";
    l.network.code = "M4X-2QP-7RT";
    const NetLobby::Pass left = l.idle();
    EXPECT_EQ(left.messages, (std::vector<std::string>{"Bob left"}));
    EXPECT_EQ(l.network.calls.back(), "host room meet.example.org Alice");
    EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Hosting);
    // The new room is asked for in the pass above; its code is looked for in the view after one
    // more.
    l.idle();
    EXPECT_EQ(l.lobby.view().lines[2], (LobbyLine{"M4X-2QP-7RT", LobbyInk::Yellow, true}));
    // The scripted link still says Listening and still holds the same message. A lobby that acted
    // on those in each pass, and not once on the change, would ask for room after room.
    const std::size_t asked = l.network.calls.size();
    l.idle();
    EXPECT_EQ(l.network.calls.size(), asked) << "one new room, not one per pass";

    // A room takes one guest: when the meeting or the match's link fails the
    // host is back at the choice, the network stopped, no new room asked.
    l.network.linkState = NetLink::State::Failed;
    l.network.linkMessage = "no meeting service answers at meet.example.org";
    const NetLobby::Pass failed = l.idle();
    EXPECT_EQ(failed.messages,
              (std::vector<std::string>{"no meeting service answers at meet.example.org"}));
    // A direct host whose link fails opens its port again; a room's host does not. The last call
    // is therefore a stop, with no host after it.
    EXPECT_EQ(l.network.calls.back(), "stop");
    EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Choose);
}

TEST(NetLobby, JoiningOverTheInternetTakesTheCodeAsTypedInItsOwnField) {
    struct Case {
        const char* typed;
        bool joinWorks;
        NetLobby::Stage stage;
        std::string said; // the note under the field, or the Joined screen's line
    };
    // Small letters, spaces and left-out dashes are accepted when the code is read. A code that
    // differs in its last character alone is turned down before the network is asked, with the
    // same note as an empty field.
    const Case cases[] = {
        {"k7m xq4-pa2", true, NetLobby::Stage::Joined, "meeting the host of room K7M-XQ4-PA2 ..."},
        {"", true, NetLobby::Stage::JoinEntry,
         "type the room code shown on the host's screen, like K7M-XQ4-PA2"},
        {"K7M-XQ4-PA1", true, NetLobby::Stage::JoinEntry,
         "type the room code shown on the host's screen, like K7M-XQ4-PA2"},
        {"K7MXQ4PA2", false, NetLobby::Stage::JoinEntry, "port in use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Lobby l(throughService(), "Alice", "Carol");
        // An address typed for a direct game stays in its own field.
        l.tap(&ScreenKeys::down);
        l.tap(&ScreenKeys::enter);
        l.typing.type("192.0.2.7");
        l.tap(&ScreenKeys::esc);
        // ESC leaves the highlight on the choice that was entered, Join a match at row 1, so two
        // DOWNs reach row 3.
        l.tap(&ScreenKeys::down);
        l.tap(&ScreenKeys::down);
        l.tap(&ScreenKeys::enter);
        ASSERT_EQ(l.lobby.stage(), NetLobby::Stage::JoinEntry);
        EXPECT_EQ(l.texts()[0], "Join over the internet: the room code on the host's screen");
        // The address typed a moment ago must not show up here: the two pages share a stage but
        // not their text.
        EXPECT_EQ(fieldText(l.lobby.field()), "");
        EXPECT_EQ(l.lobby.view().hint, "(type the code and press enter to join, esc goes back)");

        l.network.joinWorks = c.joinWorks;
        l.typing.type(c.typed);
        l.tap(&ScreenKeys::enter);
        EXPECT_EQ(l.lobby.stage(), c.stage);
        if (c.stage == NetLobby::Stage::Joined) {
            // The network is given the code just as it was typed, while the screen shows it in
            // capitals with dashes. A change to how the code is tidied for display should not
            // alter this call.
            EXPECT_EQ(l.network.calls.back(), "join room meet.example.org k7m xq4-pa2 Carol");
            EXPECT_EQ(l.texts(), (std::vector<std::string>{"Joined the match", c.said}));
            l.network.linkState = NetLink::State::Lobby;
            l.network.pathFound = "direct";
            l.idle();
            EXPECT_EQ(l.texts()[4], "path through the routers: direct");
        } else {
            // Four lines and no more: the page for a code has no list of games below the note,
            // where the address page has three further lines.
            ASSERT_EQ(l.texts().size(), 4u);
            EXPECT_EQ(l.lobby.view().lines[3], (LobbyLine{c.said, LobbyInk::Red}));
        }
        // Back at the direct address: the address is as it was typed.
        if (c.stage == NetLobby::Stage::Joined)
            l.tap(&ScreenKeys::esc); // leaves the room for the code
        // From Joined it takes two ESCs to reach the choice, one to the code's page and this one.
        // The highlight is then on row 3, and two UPs bring it to Join a match.
        l.tap(&ScreenKeys::esc);
        l.tap(&ScreenKeys::up);
        l.tap(&ScreenKeys::up);
        l.tap(&ScreenKeys::enter);
        EXPECT_EQ(fieldText(l.lobby.field()), "192.0.2.7");
    }
}

TEST(NetLobby, EscapeStepsBackAndLeavesFromTheChoice) {
    NetworkStart start;
    start.mode = NetworkStart::Host;
    Lobby l(start);
    l.idle();
    l.tap(&ScreenKeys::esc);
    EXPECT_EQ(l.network.calls.back(), "stop");
    EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Choose);
    // The first ESC stopped the hosting and this second one asks to leave, so one press cannot
    // close the screen on a running host.
    EXPECT_TRUE(l.tap(&ScreenKeys::esc).leave);
    // A key already down when the screen opens is not a press.
    ScriptedNetwork network;
    ScriptedTyping typing;
    ScreenKeys downHeld;
    downHeld.down = true;
    ScriptedLan lan;
    // Built by hand because the keys given to open() matter here. open() has to remember them as
    // already down; otherwise the first pass would take the held DOWN for a press and move to row
    // 1.
    NetLobby fresh(NetworkStart(), network, lan, "", "");
    fresh.open(downHeld, typing);
    fresh.pass(downHeld, typing, 5);
    EXPECT_EQ(fresh.view().lines[0].ink, LobbyInk::Yellow) << "still on Host a match";
}

TEST(NetLobby, AHostThatCannotStartFromTheCommandLineShowsWhyAtTheChoice) {
    NetworkStart start;
    start.mode = NetworkStart::Host;
    ScriptedNetwork network;
    network.hostWorks = false;
    ScriptedTyping typing;
    ScriptedLan lan;
    NetLobby lobby(start, network, lan, "", "");
    // With a mode given, hosting is tried inside open(), so the failure has to be read from the
    // Pass it returns, before any ordinary pass has run.
    const NetLobby::Pass opened = lobby.open(ScreenKeys{}, typing);
    EXPECT_EQ(opened.messages, (std::vector<std::string>{"port in use"}));
    EXPECT_EQ(lobby.stage(), NetLobby::Stage::Choose);
}

// --- Games on this network

constexpr std::uint32_t BOB_AT = 0xC0000209;   // 192.0.2.9
constexpr std::uint32_t CAROL_AT = 0xC000020A; // 192.0.2.10

// A lobby at the join page for a direct address.
void toJoinPage(Lobby& l) {
    l.idle();
    l.tap(&ScreenKeys::down);
    l.tap(&ScreenKeys::enter);
    ASSERT_EQ(l.lobby.stage(), NetLobby::Stage::JoinEntry);
}

// The lines after the field's three and the gap.
std::vector<LobbyLine> listLines(const Lobby& l) {
    const std::vector<LobbyLine>& lines = l.lobby.view().lines;
    std::size_t from = 0;
    while (from < lines.size() &&
           lines[from].text != "Games on this network (name, arena, address):")
        ++from;
    return std::vector<LobbyLine>(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
}

TEST(NetLobby, HostingAtADirectAddressIsAnnouncedOnlyWhileItWaitsForAGuest) {
    Lobby l(NetworkStart(), "Alice");
    l.wait(1000);
    EXPECT_TRUE(l.lan.sent.empty()) << "choosing announces nothing";
    EXPECT_FALSE(l.lan.listening) << "and hears nothing";
    l.tap(&ScreenKeys::enter); // Host a match
    ASSERT_EQ(l.lobby.stage(), NetLobby::Stage::Hosting);
    l.wait(1000);
    // How many half-second announcements fall within 1000 ms depends on when the first one goes
    // out, so two and three are both right.
    ASSERT_GE(l.lan.sent.size(), 2u);
    ASSERT_LE(l.lan.sent.size(), 3u) << "every half second";
    EXPECT_STREQ(l.lan.sent[0].name, "Alice");
    EXPECT_STREQ(l.lan.sent[0].arena, "canyon.txt");
    EXPECT_EQ(l.lan.sent[0].port, DEFAULT_NET_PORT);
    EXPECT_TRUE(l.lan.sent[0].waiting);
    EXPECT_FALSE(l.lan.listening);

    // The guest came: said once that the game no longer waits, then quiet.
    l.network.linkState = NetLink::State::Lobby;
    const std::size_t before = l.lan.sent.size();
    // At one each half second, 2000 ms has room for about four more announcements. Exactly one is
    // allowed, the one that takes the game off other players' lists.
    l.wait(2000);
    ASSERT_EQ(l.lan.sent.size(), before + 1);
    EXPECT_FALSE(l.lan.sent.back().waiting);

    // The guest left: hosting again, announced again; ESC stops it.
    l.network.linkState = NetLink::State::Failed;
    l.network.linkMessage = "Bob left";
    l.idle();
    // Longer than the half second between announcements, so one has to fall due even if none went
    // out on reopening.
    l.wait(600);
    EXPECT_TRUE(l.lan.sent.back().waiting);
    l.tap(&ScreenKeys::esc);
    ASSERT_EQ(l.lobby.stage(), NetLobby::Stage::Choose);
    // Counted after the tap has returned. The closing announcement must already be in it, since a
    // lobby back at the choice is expected to send nothing more.
    const std::size_t stopped = l.lan.sent.size();
    l.wait(2000);
    ASSERT_EQ(l.lan.sent.size(), stopped) << "the end said in the pass ESC left";
    EXPECT_FALSE(l.lan.sent.back().waiting);
    EXPECT_EQ(l.lan.sentUnreadable, 0);

    // Over the internet: never announced on this network.
    Lobby room(throughService());
    room.tap(&ScreenKeys::down);
    room.tap(&ScreenKeys::down);
    room.tap(&ScreenKeys::enter);
    room.network.linkState = NetLink::State::Listening;
    room.wait(2000);
    EXPECT_TRUE(room.lan.sent.empty());

    // The screen closing while hosting says the end too.
    NetworkStart host;
    host.mode = NetworkStart::Host;
    Lobby closing(host);
    closing.wait(100);
    // No pass runs between the wait and the check, so close() has to send the ending announcement
    // itself.
    closing.lobby.close();
    ASSERT_FALSE(closing.lan.sent.empty());
    EXPECT_FALSE(closing.lan.sent.back().waiting);
}

TEST(NetLobby, TheJoinPageListsTheGamesHeardAndEnterJoinsTheHighlightedOne) {
    Lobby l(NetworkStart(), "Alice", "Carol");
    toJoinPage(l);
    EXPECT_TRUE(l.lan.listening);
    EXPECT_EQ(listLines(l), (std::vector<LobbyLine>{
                                {"Games on this network (name, arena, address):", LobbyInk::Black},
                                {"(none heard yet; a game hosted on this network shows here)",
                                 LobbyInk::Black}}));
    EXPECT_EQ(l.lobby.view().hint, "(type the address and press enter to connect, esc goes back)");
    EXPECT_NE(l.texts()[2].find('^'), std::string::npos) << "the field is highlighted";

    l.lan.announce(hostSays("Bob", "duel.txt"), BOB_AT);
    l.lan.announce(hostSays("Dora", "an-arena-with-a-long-name.txt", 4000), CAROL_AT);
    // The announcements are picked up in this pass. With nothing typed, the first game heard takes
    // the highlight from the field, so ENTER alone would join it.
    EXPECT_TRUE(l.idle().draw);
    // A long arena name is cut to 13 characters and three dots, 16 in all, which keeps the address
    // and port on the line. The port is the announced one, 4000 for the second game.
    EXPECT_EQ(listLines(l), (std::vector<LobbyLine>{
                                {"Games on this network (name, arena, address):", LobbyInk::Black},
                                {"Bob  duel.txt  192.0.2.9:27531", LobbyInk::Yellow},
                                {"Dora  an-arena-with...  192.0.2.10:4000", LobbyInk::Black}}));
    // The marker's line stays in place with no text, so the rows below it do not jump as the
    // highlight moves.
    EXPECT_EQ(l.texts()[2], "") << "no cursor marker while a game is highlighted";
    EXPECT_EQ(l.lobby.view().hint,
              "(up/down choose a game or the address, enter joins, esc goes back)");

    l.tap(&ScreenKeys::down);
    EXPECT_EQ(listLines(l)[2].ink, LobbyInk::Yellow);
    l.tap(&ScreenKeys::down);
    EXPECT_EQ(listLines(l)[2].ink, LobbyInk::Yellow) << "the last stays highlighted";
    l.tap(&ScreenKeys::enter);
    // The address is where the announcement came from and the port is what it said. The field,
    // still empty, plays no part.
    EXPECT_EQ(l.network.calls, (std::vector<std::string>{"stop", "join 192.0.2.10 4000 Carol"}));
    EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Joined);
    EXPECT_EQ(l.texts(),
              (std::vector<std::string>{"Joined the match", "connecting to 192.0.2.10:4000 ..."}));
    l.idle();
    EXPECT_FALSE(l.lan.listening) << "no longer heard once joined";

    // Back at the page (the host did not answer): heard afresh.
    l.network.linkState = NetLink::State::Failed;
    l.network.linkMessage = "the host did not answer";
    l.idle();
    ASSERT_EQ(l.lobby.stage(), NetLobby::Stage::JoinEntry);
    // The first pass after the failure changes the stage; listening is checked after a second one
    // on the page itself.
    l.idle();
    EXPECT_TRUE(l.lan.listening);
    // The title and the line for none heard. The two games from before were dropped, so an old
    // entry cannot be joined on the strength of what was heard earlier.
    EXPECT_EQ(listLines(l).size(), 2u) << "none heard yet";
    l.lan.announce(hostSays("Bob", "duel.txt"), BOB_AT);
    l.idle();
    EXPECT_EQ(listLines(l)[1], (LobbyLine{"Bob  duel.txt  192.0.2.9:27531", LobbyInk::Yellow}));
}

TEST(NetLobby, UpAndDownMoveBetweenTheFieldAndTheGamesAndTypingGoesToTheField) {
    Lobby l(NetworkStart(), "Alice", "Carol");
    toJoinPage(l);
    l.lan.announce(hostSays("Bob", "duel.txt"), BOB_AT);
    l.idle();
    // UP from the first game: the field (its marker back, no game yellow).
    l.tap(&ScreenKeys::up);
    EXPECT_NE(l.texts()[2].find('^'), std::string::npos);
    EXPECT_EQ(listLines(l)[1].ink, LobbyInk::Black);
    l.tap(&ScreenKeys::up);
    EXPECT_EQ(listLines(l)[1].ink, LobbyInk::Black) << "nothing above the field";
    l.tap(&ScreenKeys::enter);
    // With the highlight on the field ENTER takes the field's text, even though a game is listed
    // below it.
    EXPECT_TRUE(l.network.calls.empty()) << "the empty field joins nothing";
    EXPECT_EQ(l.texts()[3], "type the host's address, with :PORT if it is not " + DEFAULT_PORT);
    // DOWN: the game again; typing: the field, and ENTER joins what is typed.
    l.tap(&ScreenKeys::down);
    EXPECT_EQ(listLines(l)[1].ink, LobbyInk::Yellow);
    // Typing alone moves the highlight from the game to the field. If it stayed on the game, ENTER
    // would join Bob and ignore the address just typed.
    l.typing.type("192.0.2.77");
    l.idle();
    EXPECT_EQ(listLines(l)[1].ink, LobbyInk::Black);
    l.tap(&ScreenKeys::enter);
    EXPECT_EQ(l.network.calls,
              (std::vector<std::string>{"stop", "join 192.0.2.77 " + DEFAULT_PORT + " Carol"}));
}

TEST(NetLobby, TheHighlightStaysWithItsGameAsOthersComeAndGo) {
    Lobby l;
    toJoinPage(l);
    l.lan.announce(hostSays("Bob", "duel.txt"), BOB_AT);
    l.lan.announce(hostSays("Dora", "duel.txt"), CAROL_AT);
    l.idle();
    l.tap(&ScreenKeys::down); // Dora
    // Dora keeps announcing; Bob is no longer heard and leaves the list.
    for (int i = 0; i < 8; ++i) {
        // Announced before each wait, so Dora is at most one interval old while Bob stays silent
        // for eight, long enough for his game to be dropped.
        l.lan.announce(hostSays("Dora", "duel.txt"), CAROL_AT);
        l.wait(LAN_BEACON_MS);
    }
    ASSERT_EQ(listLines(l).size(), 2u);
    // Dora has moved up from row 2 to row 1 and the highlight went with her: it follows the game,
    // not the row number.
    EXPECT_EQ(listLines(l)[1], (LobbyLine{"Dora  duel.txt  192.0.2.10:27531", LobbyInk::Yellow}));
    // Bob comes back after her: Dora stays highlighted.
    l.lan.announce(hostSays("Bob", "duel.txt"), BOB_AT);
    l.idle();
    ASSERT_EQ(listLines(l).size(), 3u);
    EXPECT_EQ(listLines(l)[1].ink, LobbyInk::Yellow);
    EXPECT_EQ(listLines(l)[2].ink, LobbyInk::Black);
    // Dora stops waiting: Bob, the first left, is highlighted.
    LanAnnouncement gone = hostSays("Dora", "duel.txt");
    // An announcement that no longer waits removes the game in the next pass, with no need for it
    // to fall silent first. With its game gone, the highlight passes to the first one left.
    gone.waiting = false;
    l.lan.announce(gone, CAROL_AT);
    l.idle();
    ASSERT_EQ(listLines(l).size(), 2u);
    EXPECT_EQ(listLines(l)[1], (LobbyLine{"Bob  duel.txt  192.0.2.9:27531", LobbyInk::Yellow}));
}

TEST(NetLobby, AGameOfAnotherVersionIsListedAsSuchAndNotJoined) {
    struct Case {
        const char* version;
        std::uint16_t protocol;
        std::string line;
    };
    // A differing version is what the line names, even when the protocol is the same. The protocol
    // is named when the versions agree and it alone differs. Either remark stands in place of the
    // address.
    const Case cases[] = {
        {"1.0d", 1, "Bob  duel.txt  (version 1.0d)"},
        {"1.0d", NET_PROTOCOL_VERSION, "Bob  duel.txt  (version 1.0d)"},
        {GAME_VERSION, 9, "Bob  duel.txt  (protocol 9)"},
    };
    // The message gives this game's own version and protocol, which both sides need, and not those
    // of the game that was refused.
    const std::string refusal = "that game cannot be joined: both games need version " +
                                std::string(GAME_VERSION) + " (protocol " +
                                std::to_string(NET_PROTOCOL_VERSION) + ")";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Lobby l;
        toJoinPage(l);
        l.lan.announce(hostSays("Bob", "duel.txt", 27531, c.version, c.protocol), BOB_AT);
        l.lan.announce(hostSays("Carol", "duel.txt"), CAROL_AT);
        l.idle();
        // A game that cannot be joined still takes the highlight when heard first, and UP and DOWN
        // stop on it like on the others; the refusal comes at ENTER.
        EXPECT_EQ(listLines(l)[1], (LobbyLine{c.line, LobbyInk::Yellow}));
        l.tap(&ScreenKeys::down);
        EXPECT_EQ(listLines(l)[1], (LobbyLine{c.line, LobbyInk::Black}));
        l.tap(&ScreenKeys::up);
        const NetLobby::Pass refused = l.tap(&ScreenKeys::enter);
        EXPECT_EQ(refused.messages, (std::vector<std::string>{refusal}));
        // Refused before the network is touched: no join is recorded, and no stop either.
        EXPECT_TRUE(l.network.calls.empty());
        EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::JoinEntry);
    }
}

TEST(NetLobby, GamesAreHeardOnlyOnTheJoinPageForADirectAddress) {
    Lobby l(throughService());
    toJoinPage(l);
    EXPECT_TRUE(l.lan.listening);
    l.tap(&ScreenKeys::esc);
    l.idle();
    EXPECT_FALSE(l.lan.listening) << "not while choosing";
    // ESC left the highlight on Join a match, so two DOWNs pass over hosting by room and land on
    // joining by room.
    l.tap(&ScreenKeys::down);
    l.tap(&ScreenKeys::down);
    l.tap(&ScreenKeys::enter); // Join over the internet
    ASSERT_EQ(l.lobby.stage(), NetLobby::Stage::JoinEntry);
    l.idle();
    EXPECT_FALSE(l.lan.listening) << "nor on the room code's page";
    EXPECT_TRUE(listLines(l).empty());
    // The count covers the whole walk, so it also rules out a port opened for a moment on the
    // code's page and closed again before the checks.
    EXPECT_EQ(l.lan.listens, 1);
}

TEST(NetLobby, ABeaconPortThatCannotBeOpenedIsSaidWhereTheGamesWouldBe) {
    Lobby l;
    // Set before the page is reached, because the lobby starts listening once it is there.
    l.lan.listenWorks = false;
    toJoinPage(l);
    l.idle();
    // The reason takes the row of the line for none heard, in red, so a closed port cannot be
    // mistaken for a network without games.
    EXPECT_EQ(listLines(l), (std::vector<LobbyLine>{
                                {"Games on this network (name, arena, address):", LobbyInk::Black},
                                {"(they cannot be heard: cannot open port 27530 (is it in use?))",
                                 LobbyInk::Red}}));
    // The address can still be typed and joined.
    l.typing.type("192.0.2.7");
    // No game can hold the highlight here, so ENTER takes the field. Failing to listen must not
    // stand in the way of a direct join.
    l.tap(&ScreenKeys::enter);
    EXPECT_EQ(l.network.calls.back(), "join 192.0.2.7 " + DEFAULT_PORT + " Red");
}

} // namespace
