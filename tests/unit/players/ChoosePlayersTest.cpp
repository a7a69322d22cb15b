/*
 * Drives the player selection screen one pass at a time and checks the list, the two tanks'
 * players, the messages and the register after each step. Visit plays the shell's part: it fills a
 * scoreboard, enters the screen and passes it two separate inputs, the menu keys held down and a
 * buffer of typed keys. The screen writes its results straight into Visit's list and its green and
 * red names, so the tests read them there. A key's effect depends on the change between two
 * passes, which is why a tap takes two of them. Further tests call the list window, row colour and
 * result counting functions without a screen.
 */
#include "players/ChoosePlayers.h"
#include "PlayersTestSupport.h"
#include "ScriptedTyping.h"
#include "players/ComputerPlayers.h"

#include <gtest/gtest.h>

#include <deque>

using Names = std::vector<std::string>;

namespace {
using Key = bool ChoosePlayersKeys::*;

// One visit of the screen over a register of the given names.
struct Visit {
    // The screen is built over the board, the list and the two names, and the tests see its
    // changes in them. They are declared before it, so they are destroyed after it.
    Scoreboard board;
    std::vector<PlayerRecord*> playerList;
    std::string green, red;
    ScriptedTyping buffer;
    PlayersFolder folder;
    // Needs the folder, so it has to stay declared below it: members are initialised in the order
    // of their declaration.
    CapturedLog log{folder};
    std::unique_ptr<ChoosePlayersScreen> screen;
    // Kept from pass to pass: a key stays down until a test clears it, and the screen tells a
    // press from a release by comparing passes.
    ChoosePlayersKeys held;
    // Gathers the message from entering and those of each later pass, so a test can check the
    // whole visit at once, including that nothing was said.
    std::vector<std::string> messages;
    // Counts the passes that asked for a redraw, the constructor's first pass included, so a fresh
    // visit already stands at 1.
    int draws = 0;

    // Registers the names, enters the screen and runs one pass with no key down. Names may come in
    // any order, since the screen sorts them. The register must not be empty here, as entering
    // would fail and the pass would run all the same.
    Visit(const Names& names, const std::string& greenName, const std::string& redName)
        : green(greenName), red(redName) {
        for (const std::string& n : names)
            board.addPlayer(n);
        screen = std::make_unique<ChoosePlayersScreen>(board, playerList, green, red, log.get());
        std::string message;
        entered = screen->enter(message);
        if (!message.empty())
            messages.push_back(message);
        step(); // the first pass
    }
    bool entered = false;

    // Runs a single pass with the keys now held and the typed keys still waiting, then adds up its
    // messages and redraws. The pass is returned too, though the tests here read the totals.
    ChoosePlayersScreen::Pass step() {
        ChoosePlayersScreen::Pass pass = screen->pass(held, buffer);
        messages.insert(messages.end(), pass.messages.begin(), pass.messages.end());
        draws += pass.draw ? 1 : 0;
        return pass;
    }
    // Leaves the key down after its pass, so a following step() is a pass with the key held and
    // not a second press.
    void press(Key k) {
        held.*k = true;
        step();
    }
    void release(Key k) {
        held.*k = false;
        step();
    }
    // Two passes, one with the key down and one with it up, so it works both for keys that act
    // when pressed (LEFT, RIGHT, ENTER) and for those that act on release (UP, DOWN, ESC).
    void tap(Key k) {
        press(k);
        release(k);
    }
    std::string highlighted() const { return screen->highlightedName(); }
};

// Already in name order, so the row numbers used below are simply the positions here: Ann 0, Bob
// 1, Cid 2.
const Names THREE = {"Ann", "Bob", "Cid"};

// The list as the screen shows it: the people, then the computer opponents.
Names withComputers(Names people) {
    // The order matters: these four follow the people from weakest row to last, so with three
    // people CPU Rookie is row 3 and CPU Master row 6.
    people.insert(people.end(), {"CPU Rookie", "CPU Veteran", "CPU Ace", "CPU Master"});
    return people;
}
} // namespace

// The computer opponents are rows after the people: assignable to either
// tank (both at once too), never removed, their names never registered.
TEST(ChoosePlayers, ComputerOpponentsAreRowsAfterThePeople) {
    Visit v(THREE, "Ann", "Bob");
    EXPECT_EQ(namesOf(v.playerList), withComputers(THREE));
    // From Ann on row 0, three steps pass Bob and Cid and end on row 3, the first computer.
    for (int i = 0; i < 3; ++i)
        v.tap(&ChoosePlayersKeys::down);
    EXPECT_EQ(v.highlighted(), "CPU Rookie");
    v.tap(&ChoosePlayersKeys::right);
    EXPECT_EQ(v.red, "CPU Rookie");
    v.tap(&ChoosePlayersKeys::down);
    v.tap(&ChoosePlayersKeys::down);
    EXPECT_EQ(v.highlighted(), "CPU Ace");
    v.tap(&ChoosePlayersKeys::left);
    EXPECT_EQ(v.green, "CPU Ace");
    EXPECT_EQ(v.red, "CPU Rookie");
    // DEL leaves a computer where it is, without a word.
    v.tap(&ChoosePlayersKeys::del);
    EXPECT_EQ(namesOf(v.playerList), withComputers(THREE));
    EXPECT_TRUE(v.messages.empty());
    // Giving tanks to computers and the refused DEL leave the register as it was, so there is
    // nothing to save.
    EXPECT_FALSE(v.screen->changed());
    // CPU Master is the last computer, after CPU Ace; past it lies the
    // register row, as before.
    v.tap(&ChoosePlayersKeys::down);
    EXPECT_EQ(v.highlighted(), "CPU Master");
    EXPECT_FALSE(v.screen->registering());
    v.tap(&ChoosePlayersKeys::down);
    EXPECT_TRUE(v.screen->registering());
    // Nothing of them reaches the register.
    EXPECT_EQ(namesOf(v.board.playersByName()), THREE);
}

TEST(ChoosePlayers, AComputersNameCannotBeRegistered) {
    // Differences in case and spaces before the name must not get round the refusal. The longest,
    // with its two leading spaces, has 13 characters and so fits the 16 places of the entry.
    for (const char* typed : {"CPU Ace", "cpu ace", "  CPU VETERAN", "Cpu Rookie", "cpu MASTER"}) {
        Visit v(THREE, "Ann", "Bob");
        v.tap(&ChoosePlayersKeys::up);
        ASSERT_TRUE(v.screen->registering());
        v.buffer.type(typed);
        // One typed key is taken in each pass, so 20 passes empty the buffer before ENTER is
        // pressed.
        for (int i = 0; i < 20; ++i)
            v.step();
        v.tap(&ChoosePlayersKeys::enter);
        // Exactly one message for a whole tap: ENTER tries to register when it goes down, and its
        // release does not try again.
        EXPECT_EQ(v.messages, (Names{"! - error, player probably already exists - !"})) << typed;
        EXPECT_TRUE(v.screen->registering()) << typed;
        EXPECT_EQ(namesOf(v.board.playersByName()), THREE) << typed;
    }
    // A name that only contains one is a person's.
    EXPECT_EQ(computerPlayerLevel("CPU Aces"), -1);
    // Here too case and outer spaces do not count. The level 1 belongs to the second computer in
    // the list.
    EXPECT_EQ(computerPlayerLevel(" cpu veteran "), 1);
}

// A computer's record enters the register only with its first result, and
// from then on the list shows that record, once, after the people.
TEST(ChoosePlayers, AComputerIsRecordedOnlyOnceItHasPlayed) {
    // Works on the register directly, without a screen, because records are made when a result is
    // counted and not when a computer is chosen.
    Scoreboard board;
    board.addPlayer("Ann");
    board.addPlayer("Bob");
    EXPECT_EQ(board.findPlayer("CPU Veteran"), nullptr);
    // Neither registered nor a computer's name: no record is made for it, so a caller has to be
    // ready for null.
    EXPECT_EQ(recordForResult(board, "Nobody"), nullptr);
    PlayerRecord* r = recordForResult(board, "CPU Veteran");
    ASSERT_NE(r, nullptr);
    r->recordWin(false);
    // The second call must find the record made by the first. A new one each time would lose the
    // win just counted and list the computer twice.
    EXPECT_EQ(recordForResult(board, "CPU Veteran"), r);
    EXPECT_EQ(namesOf(board.playersByName()), (Names{"Ann", "Bob", "CPU Veteran"}));
    std::vector<PlayerRecord*> list = playersWithComputers(board);
    EXPECT_EQ(namesOf(list), withComputers({"Ann", "Bob"}));
    EXPECT_EQ(list[3]->gamesWon, 1u);
    // The register now holds three records, but the Veteran's is not counted among the people.
    EXPECT_EQ(peopleListed(list), 2);
}

// Built without Visit, which would go on to run a pass after the failed entry. The same error
// appears twice: framed for the player in the message and plain in the log.
TEST(ChoosePlayers, AnEmptyRegisterIsReportedAndNotEntered) {
    PlayersFolder folder;
    CapturedLog log(folder);
    Scoreboard board;
    std::vector<PlayerRecord*> playerList;
    std::string green = "a", red = "b", message;
    ChoosePlayersScreen screen(board, playerList, green, red, log.get());
    EXPECT_FALSE(screen.enter(message));
    EXPECT_EQ(message, "! - error entering player selection: nothing to select from - !");
    EXPECT_EQ(log.entries(),
              (Names{"ERROR error entering player selection: nothing to select from"}));
}

// The names are registered out of order on purpose, and neither tank has Ann, so the starting
// highlight can come only from the sorting.
TEST(ChoosePlayers, StartsOnTheFirstPlayerByNameAndDrawsOnlyOnChange) {
    Visit v({"Zed", "Ann", "Bob"}, "Zed", "Bob");
    EXPECT_TRUE(v.entered);
    EXPECT_EQ(namesOf(v.playerList), withComputers(Names{"Ann", "Bob", "Zed"}));
    EXPECT_EQ(v.highlighted(), "Ann");
    // -1 stands for no entry open; during a registration the cursor is from 0 to 15.
    EXPECT_EQ(v.screen->entryCursor(), -1);
    // This one redraw comes from the constructor's first pass. The idle pass and the press of DOWN
    // that follow add none.
    EXPECT_EQ(v.draws, 1);
    v.step();
    v.press(&ChoosePlayersKeys::down); // DOWN acts on release
    EXPECT_EQ(v.highlighted(), "Ann");
    EXPECT_EQ(v.draws, 1);
    v.release(&ChoosePlayersKeys::down);
    EXPECT_EQ(v.highlighted(), "Bob");
    EXPECT_EQ(v.draws, 2);
}

// The people are rows 0 to 11 and the computers rows 12 to 15. END goes to the last person, not to
// the last computer, and a page is nine rows: from P11, PGUP gives 11 - 9 = 2, from there it stops
// at 0, and PGDN gives 0 + 9 = 9.
TEST(ChoosePlayers, NavigationKeysMoveTheHighlight) {
    // 12 players: P00 .. P11.
    Names twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("P" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    Visit v(twelve, "P00", "P01");
    v.tap(&ChoosePlayersKeys::end);
    EXPECT_EQ(v.highlighted(), "P11");
    v.tap(&ChoosePlayersKeys::pgUp);
    EXPECT_EQ(v.highlighted(), "P02");
    v.tap(&ChoosePlayersKeys::pgUp); // stops on the first player
    EXPECT_EQ(v.highlighted(), "P00");
    v.tap(&ChoosePlayersKeys::pgDn);
    EXPECT_EQ(v.highlighted(), "P09");
    v.tap(&ChoosePlayersKeys::up);
    EXPECT_EQ(v.highlighted(), "P08");
    v.tap(&ChoosePlayersKeys::home);
    EXPECT_EQ(v.highlighted(), "P00");
    // Holding DOWN moves nothing until it is released, and then only one row.
    v.press(&ChoosePlayersKeys::down);
    v.step();
    v.step();
    EXPECT_EQ(v.highlighted(), "P00");
    v.release(&ChoosePlayersKeys::down);
    EXPECT_EQ(v.highlighted(), "P01");
    EXPECT_FALSE(v.screen->registering());
}

// With three people and four computers the rows are 0 to 6 and the register row comes next. END
// and four DOWNs reach row 6, so one more DOWN leaves the list; PGDN from row 0 would go nine rows
// on, which is past the end as well.
TEST(ChoosePlayers, LeavingTheListEitherWayStartsARegistration) {
    struct Case {
        const char* what;
        Key moveFirst;  // null: none
        int downsFirst; // DOWN taps after that
        Key key;
    } cases[] = {
        {"UP on the first player", nullptr, 0, &ChoosePlayersKeys::up},
        // The last row above the register row is the last computer opponent.
        {"DOWN on the last row", &ChoosePlayersKeys::end, COMPUTER_PLAYER_COUNT,
         &ChoosePlayersKeys::down},
        {"PGDN near the end", nullptr, 0, &ChoosePlayersKeys::pgDn},
    };
    for (const Case& c : cases) {
        Visit v(THREE, "Ann", "Bob");
        // Typed before the registration starts. The screen has to empty the buffer at that moment,
        // or these letters would run into the new name.
        v.buffer.type("stale");
        if (c.moveFirst)
            v.tap(c.moveFirst);
        for (int i = 0; i < c.downsFirst; ++i)
            v.tap(&ChoosePlayersKeys::down);
        ASSERT_FALSE(v.screen->registering()) << c.what;
        v.tap(c.key);
        EXPECT_TRUE(v.screen->registering()) << c.what;
        EXPECT_EQ(v.screen->entryCursor(), 0) << c.what;
        EXPECT_EQ(v.screen->entryField(), std::string(16, ' ')) << c.what;
        // While the register row is in use the highlighted name is the first player's, whichever
        // row was left.
        EXPECT_EQ(v.highlighted(), "Ann") << c.what;
        EXPECT_EQ(v.buffer.clears, 1) << c.what;
        EXPECT_TRUE(v.buffer.waiting.empty()) << c.what;
        EXPECT_FALSE(v.screen->leaving()) << c.what;
    }
}

// UP steps back from the register row to the last person, Cid, passing over the computers, while
// DOWN goes round to the first player. Each cancels on release, so the registration is still open
// after the press.
TEST(ChoosePlayers, ReleasingEscUpOrDownCancelsARegistration) {
    struct Case {
        Key key;
        std::string highlightAfter;
    } cases[] = {
        {&ChoosePlayersKeys::up, "Cid"},
        {&ChoosePlayersKeys::down, "Ann"},
        {&ChoosePlayersKeys::esc, "Ann"},
    };
    for (const Case& c : cases) {
        Visit v(THREE, "Ann", "Bob");
        v.tap(&ChoosePlayersKeys::up);
        ASSERT_TRUE(v.screen->registering());
        v.press(c.key);
        EXPECT_TRUE(v.screen->registering());
        v.release(c.key);
        EXPECT_FALSE(v.screen->registering()) << c.highlightAfter;
        EXPECT_EQ(v.screen->entryCursor(), -1);
        EXPECT_EQ(v.highlighted(), c.highlightAfter);
        // The same release would leave the screen if no registration were open.
        EXPECT_FALSE(v.screen->leaving()); // ESC only cancels
        EXPECT_FALSE(v.screen->changed());
    }
}

TEST(ChoosePlayers, AReleaseInThePassThatStartsARegistrationDoesNotCancelIt) {
    // DOWN is released in the same pass in which PGDN reaches the register row.
    for (Key released : {&ChoosePlayersKeys::down, &ChoosePlayersKeys::up}) {
        // With DOWN, its release moves Ann to Bob and PGDN then runs past the last row. With UP,
        // the release itself reaches the register row and PGDN stays there. Either way that
        // release must not also count as the one that cancels.
        Visit v(THREE, "Ann", "Bob");
        v.held.*released = true;
        v.step();
        v.held.*released = false;
        v.held.pgDn = true;
        v.step();
        EXPECT_TRUE(v.screen->registering());
        EXPECT_EQ(v.screen->entryCursor(), 0);
        EXPECT_FALSE(v.screen->leaving());
    }
}

TEST(ChoosePlayers, TypingOverwritesSixteenPlacesOneKeyPerPass) {
    Visit v(THREE, "Ann", "Bob");
    v.tap(&ChoosePlayersKeys::up);
    v.buffer.type("ABCDEFGHIJKLMNOPQRST"); // 20 characters
    v.step();
    EXPECT_EQ(v.screen->entryField(), "A" + std::string(15, ' '));
    EXPECT_EQ(v.screen->entryCursor(), 1);
    // The caret stops on the last place, 15, and further characters overwrite it: P is written
    // there first, then Q, R, S and T, so the field ends in T and the rest of the text is kept.
    for (int i = 0; i < 25; ++i)
        v.step();
    EXPECT_EQ(v.screen->entryField(), "ABCDEFGHIJKLMNOT");
    EXPECT_EQ(v.screen->entryCursor(), 15);
}

// The caret stands at 3 after "abc". BACKSPACE blanks the place under the caret and then steps
// left: the first blanks the empty place 3 and lands on the c, the second blanks the c and lands
// on the b. Characters are blanked and never pulled together, so what follows keeps its place.
TEST(ChoosePlayers, EditingKeysMoveTheCaretAndBlankCharacters) {
    struct Case {
        const char* what;
        std::vector<int> scans; // after typing "abc"
        std::string field;
        int cursor;
    } cases[] = {
        {"one BACKSPACE moves onto the c", {ENTRY_SCAN_BACKSPACE}, "abc", 2},
        {"a second BACKSPACE blanks the c", {ENTRY_SCAN_BACKSPACE, ENTRY_SCAN_BACKSPACE}, "ab", 1},
        {"BACKSPACE at the start stays", {ENTRY_SCAN_HOME, ENTRY_SCAN_BACKSPACE}, " bc", 0},
        {"DEL blanks without moving", {ENTRY_SCAN_LEFT, ENTRY_SCAN_DEL}, "ab", 2},
        {"END and RIGHT stop at 15", {ENTRY_SCAN_END, ENTRY_SCAN_RIGHT}, "abc", 15},
        {"LEFT stops at 0", {ENTRY_SCAN_HOME, ENTRY_SCAN_LEFT}, "abc", 0},
    };
    for (const Case& c : cases) {
        Visit v(THREE, "Ann", "Bob");
        v.tap(&ChoosePlayersKeys::up);
        v.buffer.type("abc");
        for (int s : c.scans)
            v.buffer.scan(s);
        // At most five keys are waiting, three letters and two editing keys, so ten passes take
        // them all.
        for (int i = 0; i < 10; ++i)
            v.step();
        // The field always has 16 places; the table leaves out the blanks at its end.
        std::string expected = c.field + std::string(16 - c.field.size(), ' ');
        EXPECT_EQ(v.screen->entryField(), expected) << c.what;
        EXPECT_EQ(v.screen->entryCursor(), c.cursor) << c.what;
    }
}

TEST(ChoosePlayers, OnlyPrintableCharactersAreTaken) {
    Visit v(THREE, "Ann", "Bob");
    v.tap(&ChoosePlayersKeys::up);
    // Each entry is a scan code in the high byte and a character in the low one. Tab, carriage
    // return and 0xe9 are dropped, while the space, % and 127 are taken, so three places are
    // filled and the caret ends at 3.
    v.buffer.waiting = {(15 << 8) | '\t', (28 << 8) | '\r', (30 << 8) | 0xe9,
                        (57 << 8) | ' ',  (30 << 8) | '%',  (30 << 8) | 127};
    for (int i = 0; i < 8; ++i)
        v.step();
    EXPECT_EQ(v.screen->entryField(), " %\x7f" + std::string(13, ' '));
    EXPECT_EQ(v.screen->entryCursor(), 3);
}

TEST(ChoosePlayers, EnterRegistersTheTrimmedNameAndGoesBackToTheFirstPlayer) {
    Visit v(THREE, "Ann", "Bob");
    v.tap(&ChoosePlayersKeys::up);
    v.buffer.type("  Zoe");
    // Five characters, so six passes take them all before the x is added.
    for (int i = 0; i < 6; ++i)
        v.step();
    v.buffer.type("x"); // waits: the ENTER pass takes no key
    v.press(&ChoosePlayersKeys::enter);
    EXPECT_FALSE(v.screen->registering());
    EXPECT_TRUE(v.screen->changed());
    EXPECT_EQ(namesOf(v.playerList), withComputers(Names{"Ann", "Bob", "Cid", "Zoe"}));
    // The highlight goes to the first player, not to the one just registered.
    EXPECT_EQ(v.highlighted(), "Ann");
    // The x is still waiting, so it did not slip into the name Zoe.
    EXPECT_EQ(v.buffer.waiting.size(), 1u);
    EXPECT_TRUE(v.messages.empty());
}

TEST(ChoosePlayers, AnUntouchedEntryRegistersEmptyNameOnceOnly) {
    Visit v(THREE, "Ann", "Bob");
    v.tap(&ChoosePlayersKeys::up);
    // Sixteen blanks trim to nothing, and the name "empty name" is registered in place of an empty
    // one.
    v.tap(&ChoosePlayersKeys::enter);
    EXPECT_NE(v.board.findPlayer("empty name"), nullptr);
    v.tap(&ChoosePlayersKeys::up);
    v.tap(&ChoosePlayersKeys::enter);
    // Only the second try is refused: by then the name is taken like any other.
    EXPECT_EQ(v.messages, (Names{"! - error, player probably already exists - !"}));
    EXPECT_TRUE(v.screen->registering()); // the entry stays open
    EXPECT_EQ(v.playerList.size(), 4u + COMPUTER_PLAYER_COUNT);
}

// A tank that loses its player gets the first one left whom the other tank does not have. With
// green on Bob and red on Ann, removing Bob leaves Ann, Cid and Dan; Ann is red's, so green gets
// Cid. With only two people DEL is refused before any question, and computers do not count towards
// the two.
TEST(ChoosePlayers, RemovalKeepsTwoPlayersAndReassignsTheTanks) {
    struct Case {
        const char* what;
        Names names;
        std::string green, red;
        int rowsDown; // highlighted row to remove
        Names left;
        std::string greenAfter, redAfter;
        Names messages;
    } cases[] = {
        {"two players stay",
         {"Ann", "Bob"},
         "Ann",
         "Bob",
         0,
         {"Ann", "Bob"},
         "Ann",
         "Bob",
         {"! - you need to keep a minimum of two players - !"}},
        {"nobody's player",
         {"Ann", "Bob", "Cid", "Dan"},
         "Ann",
         "Bob",
         2,
         {"Ann", "Bob", "Dan"},
         "Ann",
         "Bob",
         {}},
        {"green's player goes to the first",
         {"Ann", "Bob", "Cid", "Dan"},
         "Cid",
         "Dan",
         2,
         {"Ann", "Bob", "Dan"},
         "Ann",
         "Dan",
         {}},
        {"green's player goes to the second when red has the first",
         {"Ann", "Bob", "Cid", "Dan"},
         "Bob",
         "Ann",
         1,
         {"Ann", "Cid", "Dan"},
         "Cid",
         "Ann",
         {}},
        {"red's player goes to the first",
         {"Ann", "Bob", "Cid", "Dan"},
         "Cid",
         "Bob",
         1,
         {"Ann", "Cid", "Dan"},
         "Cid",
         "Ann",
         {}},
        {"red's player goes to the second when green has the first",
         {"Ann", "Bob", "Cid", "Dan"},
         "Ann",
         "Bob",
         1,
         {"Ann", "Cid", "Dan"},
         "Ann",
         "Cid",
         {}},
    };
    for (const Case& c : cases) {
        Visit v(c.names, c.green, c.red);
        for (int i = 0; i < c.rowsDown; ++i)
            v.tap(&ChoosePlayersKeys::down);
        const int drawsBefore = v.draws;
        v.tap(&ChoosePlayersKeys::del);
        // False for the case with two players, where no question is put and an ENTER in the buffer
        // would have nothing to answer.
        if (v.screen->confirmingRemoval()) {
            v.buffer.scan(ENTRY_SCAN_ENTER);
            v.step();
        }
        EXPECT_FALSE(v.screen->confirmingRemoval()) << c.what;
        EXPECT_EQ(namesOf(v.playerList), withComputers(c.left)) << c.what;
        EXPECT_EQ(namesOf(v.board.playersByName()), c.left) << c.what;
        EXPECT_EQ(v.green, c.greenAfter) << c.what;
        EXPECT_EQ(v.red, c.redAfter) << c.what;
        EXPECT_EQ(v.messages, c.messages) << c.what;
        // The highlight stays on its row (the next player).
        EXPECT_EQ(v.highlighted(), c.left[static_cast<std::size_t>(c.rowsDown)]) << c.what;
        // Set only when somebody was really removed; the refused case must not lead to a save.
        EXPECT_EQ(v.screen->changed(), c.left.size() < c.names.size()) << c.what;
        // The refusal has to redraw too, although the list stays the same.
        EXPECT_GT(v.draws, drawsBefore) << c.what;
    }
}

// LEFT gives the highlighted player to green, RIGHT to red. If the other tank has that player, the
// two change places, so one person never ends up on both: with green Ann and red Bob, LEFT on Bob
// gives green Bob and red Ann. On the tank's own player nothing changes.
TEST(ChoosePlayers, LeftAndRightAssignOrSwapTheTanksPlayers) {
    struct Case {
        const char* what;
        Key key;
        int rowsDown;
        std::string greenAfter, redAfter;
    } cases[] = {
        // green Ann, red Bob; rows Ann, Bob, Cid
        {"LEFT on another player", &ChoosePlayersKeys::left, 2, "Cid", "Bob"},
        {"LEFT on red's player swaps", &ChoosePlayersKeys::left, 1, "Bob", "Ann"},
        {"LEFT on green's player", &ChoosePlayersKeys::left, 0, "Ann", "Bob"},
        {"RIGHT on another player", &ChoosePlayersKeys::right, 2, "Ann", "Cid"},
        {"RIGHT on green's player swaps", &ChoosePlayersKeys::right, 0, "Bob", "Ann"},
        {"RIGHT on red's player", &ChoosePlayersKeys::right, 1, "Ann", "Bob"},
    };
    for (const Case& c : cases) {
        Visit v(THREE, "Ann", "Bob");
        for (int i = 0; i < c.rowsDown; ++i)
            v.tap(&ChoosePlayersKeys::down);
        v.press(c.key); // acts when pressed
        EXPECT_EQ(v.green, c.greenAfter) << c.what;
        EXPECT_EQ(v.red, c.redAfter) << c.what;
        v.step(); // held: nothing more
        v.release(c.key);
        EXPECT_EQ(v.green, c.greenAfter) << c.what;
        EXPECT_EQ(v.red, c.redAfter) << c.what;
        EXPECT_FALSE(v.screen->changed()) << c.what; // assignments alone save nothing
    }
}

TEST(ChoosePlayers, EscReleasedLeavesAfterThePass) {
    Visit v(THREE, "Ann", "Bob");
    // ESC acts on release like UP and DOWN, so the press alone must not leave.
    v.press(&ChoosePlayersKeys::esc);
    EXPECT_FALSE(v.screen->leaving());
    v.held.esc = false;
    v.held.down = true; // the rest of the pass still runs
    v.step();
    EXPECT_TRUE(v.screen->leaving());
}

// Up to the tenth row the window starts at the top; further down it ends on the highlight. P13 is
// at index 12, so the first row is 12 - 9 = 3, and P11 at index 10 gives 1. A list shorter than
// ten is shown whole.
TEST(ChoosePlayersWindow, ShowsTenRowsEndingAtTheHighlightFarDown) {
    Scoreboard board;
    for (int i = 1; i <= 15; ++i)
        board.addPlayer("P" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    const auto list = board.playersByName();
    struct Case {
        std::string highlighted;
        int first, count;
    } cases[] = {
        {"P13", 3, 10}, // players 4 to 13, the highlight on the last row
        {"P01", 0, 10}, {"P10", 0, 10}, {"P11", 1, 10}, {"P15", 5, 10},
    };
    for (const Case& c : cases) {
        ListWindow w = choosePlayersWindow(list, c.highlighted);
        EXPECT_EQ(w.first, c.first) << c.highlighted;
        EXPECT_EQ(w.count, c.count) << c.highlighted;
    }
    Scoreboard few;
    few.addPlayer("A");
    few.addPlayer("B");
    few.addPlayer("C");
    ListWindow w = choosePlayersWindow(few.playersByName(), "C");
    EXPECT_EQ(w.first, 0);
    EXPECT_EQ(w.count, 3);
}

// Green is set first, red over it, and white for the highlight over both. During a registration
// there is no white, so R, which is both red's player and the highlight, goes from white back to
// red, and a highlighted player without a tank gets no background.
TEST(ChoosePlayersWindow, LaterBackgroundRulesWin) {
    struct Case {
        std::string name;
        bool registering;
        RowBackground background;
    } cases[] = {
        // green "G", red "R", highlighted "R"
        {"X", false, RowBackground::None},  {"G", false, RowBackground::Green},
        {"R", false, RowBackground::White}, {"R", true, RowBackground::Red},
        {"G", true, RowBackground::Green},
    };
    for (const Case& c : cases)
        EXPECT_EQ(choosePlayersRowBackground(c.name, "G", "R", "R", c.registering), c.background)
            << c.name << c.registering;
    EXPECT_EQ(choosePlayersRowBackground("H", "G", "R", "H", false), RowBackground::White);
    EXPECT_EQ(choosePlayersRowBackground("H", "G", "R", "H", true), RowBackground::None);
}

// UP takes effect before HOME, END, PGUP and PGDN, DOWN before UP, and HOME before END. There are
// 16 rows here, so UP reaches the register row 16 and PGUP gives 16 - 9 = 7. In the DOWN and UP
// case the other order would go through the register row.
TEST(ChoosePlayers, KeysOfOnePassActInTheirOrder) {
    Names twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back("P" + std::string(i < 10 ? "0" : "") + std::to_string(i));
    struct Case {
        const char* what;
        std::vector<Key> released; // released in the same pass
        std::vector<Key> pressed;  // pressed in that pass
        std::string highlighted;
        bool registering;
    } cases[] = {
        // UP leaves the first player for the register row, PGUP then counts the
        // last row (the last of the four computer opponents) as its first step.
        {"UP then PGUP from the register row",
         {&ChoosePlayersKeys::up},
         {&ChoosePlayersKeys::pgUp},
         "P07",
         false},
        {"UP then END", {&ChoosePlayersKeys::up}, {&ChoosePlayersKeys::end}, "P11", false},
        {"UP then HOME", {&ChoosePlayersKeys::up}, {&ChoosePlayersKeys::home}, "P00", false},
        {"UP then PGDN stays on the register row",
         {&ChoosePlayersKeys::up},
         {&ChoosePlayersKeys::pgDn},
         "P00",
         true},
        {"DOWN and UP", {&ChoosePlayersKeys::down, &ChoosePlayersKeys::up}, {}, "P00", false},
        {"HOME then END", {}, {&ChoosePlayersKeys::home, &ChoosePlayersKeys::end}, "P11", false},
    };
    for (const Case& c : cases) {
        Visit v(twelve, "P00", "P01");
        for (Key k : c.released)
            v.held.*k = true;
        // The first pass only makes the keys known as held. Letting them go and pressing the
        // others before the next step puts both changes into one pass.
        v.step();
        for (Key k : c.released)
            v.held.*k = false;
        for (Key k : c.pressed)
            v.held.*k = true;
        v.step();
        EXPECT_EQ(v.highlighted(), c.highlighted) << c.what;
        EXPECT_EQ(v.screen->registering(), c.registering) << c.what;
    }
}

// In a later pass than the one that opened the registration, these keys no longer move off the
// register row, remove anybody or reassign a tank.
TEST(ChoosePlayers, WhileRegisteringTheListKeysDoNothing) {
    Visit v({"Ann", "Bob", "Cid", "Dan"}, "Ann", "Bob");
    v.tap(&ChoosePlayersKeys::up);
    ASSERT_TRUE(v.screen->registering());
    for (Key k : {&ChoosePlayersKeys::del, &ChoosePlayersKeys::left, &ChoosePlayersKeys::right,
                  &ChoosePlayersKeys::home, &ChoosePlayersKeys::end, &ChoosePlayersKeys::pgUp,
                  &ChoosePlayersKeys::pgDn})
        v.tap(k);
    EXPECT_TRUE(v.screen->registering());
    EXPECT_EQ(namesOf(v.board.playersByName()), (Names{"Ann", "Bob", "Cid", "Dan"}));
    EXPECT_EQ(v.green, "Ann");
    EXPECT_EQ(v.red, "Bob");
    EXPECT_FALSE(v.screen->changed());
    EXPECT_TRUE(v.messages.empty());
    // Every pass of a registration draws (the caret and the typed text).
    const int draws = v.draws;
    // No key is down or typed, yet each of the two passes draws, unlike an idle pass over the
    // list.
    v.step();
    v.step();
    EXPECT_EQ(v.draws, draws + 2);
}

// UP's release opens the entry and ENTER is looked at afterwards in the same pass, so the still
// blank entry is registered under the name given to empty ones.
TEST(ChoosePlayers, EnterInThePassThatStartsARegistrationRegistersAtOnce) {
    Visit v(THREE, "Ann", "Bob");
    v.held.up = true;
    v.step();
    v.held.up = false;
    v.held.enter = true;
    v.step();
    EXPECT_FALSE(v.screen->registering());
    EXPECT_TRUE(v.screen->changed());
    EXPECT_NE(v.board.findPlayer("empty name"), nullptr);
}

TEST(ChoosePlayers, RemovalAsksFirstAndOnlyEnterRemoves) {
    struct Case {
        const char* what;
        int answerScan; // scan code of the next typed key
        bool removed;
    } cases[] = {
        {"ENTER removes", ENTRY_SCAN_ENTER, true},
        {"keypad ENTER removes", ENTRY_SCAN_ENTER_PAD, true},
        {"DEL again keeps", ENTRY_SCAN_DEL, false},
        {"a letter keeps", 30, false},
        {"ESC keeps", 59, false},
        {"an arrow keeps", ENTRY_SCAN_LEFT, false},
    };
    for (const Case& c : cases) {
        Visit v({"Ann", "Bob", "Cid", "Dan"}, "Ann", "Bob");
        v.tap(&ChoosePlayersKeys::down);
        // If this waiting DEL were not dropped when the question is put, it would be read as the
        // answer and the question would vanish at once.
        v.buffer.scan(ENTRY_SCAN_DEL); // the DEL press itself is in the buffer too
        v.tap(&ChoosePlayersKeys::del);
        ASSERT_TRUE(v.screen->confirmingRemoval()) << c.what;
        EXPECT_EQ(v.screen->removalQuestion(), "remove Bob? ENTER = yes, any other key = no")
            << c.what;
        EXPECT_EQ(namesOf(v.board.playersByName()), (Names{"Ann", "Bob", "Cid", "Dan"})) << c.what;
        // Passes without a typed key keep asking.
        v.step();
        v.step();
        ASSERT_TRUE(v.screen->confirmingRemoval()) << c.what;
        const int draws = v.draws;
        // The answer comes from the typed keys, not from the held menu keys, so any key that types
        // something can say no.
        v.buffer.scan(c.answerScan);
        v.step();
        EXPECT_FALSE(v.screen->confirmingRemoval()) << c.what;
        EXPECT_EQ(v.screen->removalQuestion(), "") << c.what;
        EXPECT_GT(v.draws, draws) << c.what;
        EXPECT_EQ(v.board.findPlayer("Bob") == nullptr, c.removed) << c.what;
        EXPECT_EQ(v.screen->changed(), c.removed) << c.what;
        // After the removal Cid has moved up to row 1, where Bob was, and the highlight keeps the
        // row.
        EXPECT_EQ(v.highlighted(), c.removed ? "Cid" : "Bob") << c.what;
        EXPECT_TRUE(v.messages.empty()) << c.what;
    }
}

// Cid's row 2 would now be CPU Rookie's, so here the highlight moves up to the last person instead
// of keeping its row.
TEST(ChoosePlayers, RemovingTheLastPlayerHighlightsTheNewLast) {
    Visit v({"Ann", "Bob", "Cid"}, "Ann", "Bob");
    v.tap(&ChoosePlayersKeys::end);
    v.tap(&ChoosePlayersKeys::del);
    v.buffer.scan(ENTRY_SCAN_ENTER);
    v.step();
    EXPECT_EQ(namesOf(v.playerList), withComputers({"Ann", "Bob"}));
    EXPECT_EQ(v.highlighted(), "Bob");
}

TEST(ChoosePlayers, KeysHeldToAnswerTheQuestionDoNothingElse) {
    // DEL, DEL mashed: the second DEL answers "no" and its release asks nothing.
    Visit v({"Ann", "Bob", "Cid", "Dan"}, "Ann", "Bob");
    v.tap(&ChoosePlayersKeys::del);
    // Held and typed together, as one real key press would reach the screen: the typed key
    // answers, and the held one must be forgotten so that its release does nothing.
    v.held.del = true;
    v.buffer.scan(ENTRY_SCAN_DEL);
    v.step();
    EXPECT_FALSE(v.screen->confirmingRemoval());
    v.release(&ChoosePlayersKeys::del);
    EXPECT_FALSE(v.screen->confirmingRemoval());
    EXPECT_EQ(namesOf(v.playerList), withComputers({"Ann", "Bob", "Cid", "Dan"}));

    // ESC answers "no" and its release does not leave the screen; DOWN's
    // release does not move the highlight.
    for (Key k : {&ChoosePlayersKeys::esc, &ChoosePlayersKeys::down}) {
        // The same visit goes on through both keys, so this also shows that DEL can ask again
        // after a no.
        v.tap(&ChoosePlayersKeys::del);
        ASSERT_TRUE(v.screen->confirmingRemoval());
        v.held.*k = true;
        v.buffer.scan(30);
        v.step();
        v.release(k);
        EXPECT_FALSE(v.screen->leaving());
        EXPECT_EQ(v.highlighted(), "Ann");
    }
    // Afterwards the keys work as before.
    v.tap(&ChoosePlayersKeys::down);
    EXPECT_EQ(v.highlighted(), "Bob");
    v.tap(&ChoosePlayersKeys::esc);
    EXPECT_TRUE(v.screen->leaving());
    EXPECT_EQ(namesOf(v.playerList), withComputers({"Ann", "Bob", "Cid", "Dan"}));
}

// Every kind of match counts its result the same way: the register's people,
// a computer's record made with its first result, and a player from another
// computer added to this one's register.
TEST(ChoosePlayers, AMatchResultIsCountedForEveryKindOfPlayer) {
    // The number is the winner's side: 0 for green, 1 for red, -1 for neither. The last argument
    // marks a flawless win. Unlike recordForResult, which gives null for an unknown name, this
    // adds Visitor to the register.
    Scoreboard board;
    board.addPlayer("Ann");
    countMatchResult(board, "Ann", "CPU Ace", 1, true);
    ASSERT_NE(board.findPlayer("CPU Ace"), nullptr);
    EXPECT_EQ(board.findPlayer("Ann")->gamesPlayed, 1u);
    EXPECT_EQ(board.findPlayer("CPU Ace")->gamesWon, 1u);
    EXPECT_EQ(board.findPlayer("CPU Ace")->flawlessVictories, 1u);
    countMatchResult(board, "Visitor", "Ann", 0, false);
    ASSERT_NE(board.findPlayer("Visitor"), nullptr);
    EXPECT_EQ(board.findPlayer("Visitor")->gamesWon, 1u);
    EXPECT_EQ(board.findPlayer("Ann")->gamesPlayed, 2u);
    countMatchResult(board, "", "Ann", -1, false); // nobody at green: Ann still plays one
    EXPECT_EQ(board.findPlayer("Ann")->gamesPlayed, 3u);
    // The empty name at green left no record behind.
    EXPECT_EQ(namesOf(board.playersByName()), (Names{"Ann", "CPU Ace", "Visitor"}));
}
