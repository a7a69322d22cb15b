#pragma once
// Every screen's boxes, the places of its lines and its fixed texts, at 1x
// on the 800 by 600 picture. The shell draws from these; the tests
// (tests/unit/screens) measure each line a screen can write against its box,
// in every language. The texts are English, marked for the catalogue (N_);
// the shell shows them through tr().
#include "core/DisplayLayout.h"
#include "core/Translate.h"
#include "screens/ScreenText.h"

#include <string>

constexpr int PICTURE_MIDDLE_X = GAME_PICTURE_W / 2;
constexpr int PICTURE_MIDDLE_Y = GAME_PICTURE_H / 2;

// The tanks' panels in the picture's top corners (146 by 150 pixels), which
// every screen shows: a box wide enough to reach under them starts below.
struct PanelsLayout {
    static constexpr TextBox GREEN{0, 0, 145, 149};
    static constexpr TextBox RED{GAME_PICTURE_W - 146, 0, GAME_PICTURE_W - 1, 149};
    static constexpr int BOX_TOP = 155; // the first row of a box below them
    // Whether a box keeps off both panels.
    static constexpr bool clearOf(const TextBox& box) {
        auto overlaps = [&](const TextBox& panel) {
            return box.left <= panel.right && box.right >= panel.left && box.top <= panel.bottom &&
                   box.bottom >= panel.top;
        };
        return !overlaps(GREEN) && !overlaps(RED);
    }
};

// The footer every screen shares: two hint lines and the credit line in a box
// at the bottom.
struct FooterLayout {
    static constexpr TextBox BOX =
        boxAround(PICTURE_MIDDLE_X, GAME_PICTURE_H - 28, (GAME_PICTURE_W - 40) / 2, 27);
    static constexpr TextPlace HINT1 = centredIn(BOX, GAME_PICTURE_H - 50);
    static constexpr TextPlace HINT2 = centredIn(BOX, GAME_PICTURE_H - 40);
    static constexpr TextPlace CREDIT = centredIn(BOX, GAME_PICTURE_H - 10);
    static constexpr const char* CREDIT_LINE =
        N_("--- Ferrovox 1.0e - a tank duel for two players on one keyboard ---");
};

// The message band across the middle of the picture: black between two white
// stripes, the message in the middle.
struct MessageBandLayout {
    // (Drawn to x = 800, one past the picture, so that its middle is 400.)
    static constexpr TextBox BOX{0, PICTURE_MIDDLE_Y - 15, GAME_PICTURE_W, PICTURE_MIDDLE_Y + 15};
    static constexpr TextPlace TEXT = centredIn(BOX, PICTURE_MIDDLE_Y - 4);
    // A second copy of the game started in the same folder says so and ends.
    static constexpr const char* ALREADY_RUNNING =
        N_("! - Ferrovox is already running in this folder - !");
};

// The main menu: the box grows with the entries, 40 pixels above and below
// the middle for five, five more for each further one.
struct MainMenuLayout {
    static constexpr TextBox box(int entries) {
        return boxAround(PICTURE_MIDDLE_X, PICTURE_MIDDLE_Y, 80, 15 + 5 * entries);
    }
    static constexpr TextPlace title(int entries) {
        return centredIn(box(entries), box(entries).top + 2);
    }
    static constexpr TextPlace entry(int entries, int i) {
        return centredIn(box(entries), PICTURE_MIDDLE_Y - (entries * 10) / 2 + 9 + 10 * i);
    }
    static constexpr const char* TITLE = N_("--- Ferrovox ---");
    static constexpr const char* HINT1 =
        N_("(up/down choose, enter selects, left/right change the arena, esc leaves Ferrovox)");
    // The footer's second line names the arena shown (its file's name, no
    // ".txt"): the one a match would be played on.
    static constexpr const char* ARENA_LINE = N_("(the arena: %s)");
};

// Choose Players: the register's names, a row each, and the new player's name
// being typed (its field centred, "Name:" before it).
struct ChoosePlayersLayout {
    static constexpr TextBox BOX = boxAround(PICTURE_MIDDLE_X, PICTURE_MIDDLE_Y, 160, 70);
    static constexpr TextPlace TITLE_PLACE = centredIn(BOX, PICTURE_MIDDLE_Y - 66);
    static constexpr TextPlace ENTRY = centredIn(BOX, PICTURE_MIDDLE_Y - 46);
    static constexpr TextPlace row(int k) { return centredIn(BOX, PICTURE_MIDDLE_Y - 36 + 10 * k); }
    // "Name:" (labelChars characters in the game's language) ends where a
    // field of fieldChars characters, centred, begins.
    static constexpr TextPlace nameLabel(int fieldChars, int labelChars = 5) {
        return leftIn(BOX, fieldLeft(fieldChars) - labelChars * GLYPH_SIZE, ENTRY.y);
    }
    static constexpr int fieldLeft(int fieldChars) { return ENTRY.x - fieldChars * GLYPH_SIZE / 2; }
    static constexpr const char* TITLE = N_("--- CHOOSE PLAYERS ---");
    static constexpr const char* REGISTER = N_("- register new player -");
    static constexpr const char* NAME_LABEL = N_("Name:");
    static constexpr const char* HINT1 =
        N_("(up/down choose a player, left/right give it the green/red tank, del removes it)");
    static constexpr const char* HINT2 =
        N_("(move past the end of the list to register a new player; esc goes back)");
    static constexpr const char* ENTRY_HINT1 =
        N_("(type the new player's name (at most 16 characters) and press enter)");
    static constexpr const char* ENTRY_HINT2 = N_("(esc or up/down cancel the new name)");
};

// The scores table.
struct ScoresLayout {
    static constexpr TextBox BOX = boxAround(PICTURE_MIDDLE_X, PICTURE_MIDDLE_Y, 320, 70);
    static constexpr TextPlace TITLE_PLACE = centredIn(BOX, PICTURE_MIDDLE_Y - 66);
    static constexpr TextPlace HEADER_PLACE = centredIn(BOX, PICTURE_MIDDLE_Y - 46);
    static constexpr TextPlace row(int k) { return centredIn(BOX, PICTURE_MIDDLE_Y - 36 + 10 * k); }
    static constexpr const char* TITLE = N_("--- SCORES ---");
    // The columns of formatScoreRow (players/ScoresTable.h), ranked by Score.
    static constexpr const char* HEADER =
        // Translators: the headings over the table's columns, each ending where
        // its column of figures ends (counted in letters from 0): rank from 0,
        // name from 7, score ending at 31 (at most 6 letters), won at 39 (at
        // most 7), flawless at 50 (at most 10), played at 60 (at most 9).
        N_("Rank   Name                Score     Won   Flawless    Played");
    static constexpr const char* HINT1 =
        N_("(up/down and page up/page down scroll the table, home/end go to its ends)");
    static constexpr const char* HINT2 = N_("(esc goes back to the main menu)");
};

// The manual viewer: a page of the manual's lines, written from the left.
struct ManualLayout {
    static constexpr TextBox BOX = boxAround(PICTURE_MIDDLE_X, PICTURE_MIDDLE_Y, 330, 240);
    static constexpr TextPlace TITLE_PLACE = centredIn(BOX, PICTURE_MIDDLE_Y - 236);
    static constexpr TextPlace line(int i) {
        return leftIn(BOX, PICTURE_MIDDLE_X - 325, PICTURE_MIDDLE_Y - 216 + 10 * i);
    }
    static constexpr const char* TITLE = N_("--- FERROVOX MANUAL ---");
    static constexpr const char* HINT1 =
        N_("(up/down, page up/page down and home/end scroll the text)");
    static constexpr const char* HINT2 = N_("(esc goes back to the main menu)");
};

// The Replays list, and the lines written over a recording being watched.
struct ReplaysLayout {
    static constexpr TextBox BOX =
        boxAround(PICTURE_MIDDLE_X, PanelsLayout::BOX_TOP + 170, 370, 170);
    static constexpr TextPlace TITLE_PLACE = centredIn(BOX, BOX.top + 6);
    static constexpr TextPlace EMPTY_PLACE = centredIn(BOX, BOX.top + 166);
    static constexpr TextPlace row(int r) {
        return leftIn(BOX, PICTURE_MIDDLE_X - 360, BOX.top + 22 + 10 * r);
    }
    static constexpr const char* TITLE = N_("--- REPLAYS ---");
    static constexpr const char* EMPTY = N_("No recordings yet: every match played is recorded.");
    static constexpr const char* HINT1 =
        N_("(up/down choose a recording, enter watches it; watching: "
           "space pauses, left/right speed)");
    static constexpr const char* HINT2 = N_("(esc goes back to the main menu)");

    // Watching: the status line in the strip between the two panels, and the
    // recorded result in the match's result box when the recording ends first.
    static constexpr TextBox STATUS_STRIP{147, 30, GAME_PICTURE_W - 147, 45};
    // (Its plate, a pixel round the letters, clear of the hint's outline.)
    static constexpr TextPlace STATUS = centredIn(STATUS_STRIP, 36);
};

// The network screen: the box grows with its rows (a large line, the room
// code, counts as LARGE rows and is written LARGE times the size).
struct NetworkLayout {
    static constexpr int LARGE = 3;
    static constexpr int ROW_STEP = 12;
    static constexpr TextBox box(int rows) {
        return boxAround(PICTURE_MIDDLE_X, PICTURE_MIDDLE_Y, 260, 30 + 6 * rows);
    }
    static constexpr TextPlace title(int rows) { return centredIn(box(rows), box(rows).top + 4); }
    // The line whose top is y (rows before it counted from firstY(rows)).
    static constexpr int firstY(int rows) { return PICTURE_MIDDLE_Y - rows * 6 + 4; }
    static constexpr TextPlace line(int rows, int y) { return centredIn(box(rows), y); }
    static constexpr TextPlace largeLine(int rows, int y) {
        return TextPlace{box(rows), PICTURE_MIDDLE_X, y + 2, true, LARGE};
    }
    static constexpr const char* TITLE = N_("--- Network Match ---");
    // (In the game's language.)
    static std::string portHint(int defaultPort) {
        return fillIn(tr("(the default port is %s; the host's port must be reachable)"),
                      {std::to_string(defaultPort)});
    }
};

// The Online screen (the ladder): the network screen's box and rows, its
// own texts. The ladder's own messages (a name refused, a verdict's reason)
// are shown as the service words them.
struct OnlineLayout {
    static constexpr int ROW_STEP = NetworkLayout::ROW_STEP;
    static constexpr TextBox box(int rows) { return NetworkLayout::box(rows); }
    static constexpr TextPlace title(int rows) { return NetworkLayout::title(rows); }
    static constexpr int firstY(int rows) { return NetworkLayout::firstY(rows); }
    static constexpr TextPlace line(int rows, int y) { return NetworkLayout::line(rows, y); }
    static constexpr const char* TITLE = N_("--- Online ---");
    static constexpr const char* NO_LADDER =
        N_("no ladder set: put ladder.server = HOST[:PORT] in settings.cfg");
    static constexpr const char* CONNECTING = N_("going online as %1$s at %2$s ...");
    static constexpr const char* NO_ANSWER = N_("no ladder answers at %s");
    static constexpr const char* ACCOUNT = N_("%1$s: rating %2$s, %3$s rated matches");
    static constexpr const char* PROVISIONAL = N_("(provisional until 10 rated matches)");
    static constexpr const char* QUICK_MATCH = N_("Quick match");
    static constexpr const char* WATCH = N_("Watch a live match");
    static constexpr const char* TOP_TEN = N_("The top ten");
    static constexpr const char* BACK = N_("Back");
    static constexpr const char* QUEUED = N_("waiting for an opponent near your rating: %s s");
    static constexpr const char* PAIRED = N_("paired with %1$s (%2$s) on %3$s");
    static constexpr const char* AWAITING_VERDICT = N_("waiting for the ladder's verdict ...");
    static constexpr const char* RATED = N_("rated: your rating %1$s -> %2$s (%3$s)");
    static constexpr const char* HELD = N_("held for the ladder's operator: %s");
    static constexpr const char* NOT_RATED = N_("not rated: %s");
    static constexpr const char* LIVE_NONE = N_("no live match to watch just now");
    // (The arena's name last: a long one is cut, the rest stays.)
    static constexpr const char* LIVE_ENTRY = N_("%1$s (%2$s) against %3$s (%4$s), %5$s, %6$s");
    static constexpr const char* ROOM_CODE = N_("a room code: %s");
    static constexpr const char* TOP_ENTRY = N_("%1$s. %2$s %3$s (%4$s rated matches)");
    static constexpr const char* WATCH_OVER = N_("the match you watched is over");
    // The watched match's line under the clock, where a match has its way out.
    static constexpr const char* WATCH_HINT =
        N_("(watching live, a couple of seconds behind: esc goes back)");
    static constexpr const char* NOT_MET = N_("the other player could not be met");
    static constexpr const char* HINT_MENU = N_("(up/down choose, enter selects, esc goes back)");
    static constexpr const char* HINT_QUEUED = N_("(esc stops waiting)");
    static constexpr const char* HINT_BACK = N_("(esc goes back)");
    static constexpr const char* HINT_LIVE =
        N_("(up/down choose, enter watches, type a room code, esc goes back)");
    // (In the game's language.)
    static std::string ladderHint(const std::string& server) {
        return fillIn(tr("(the ladder: %s)"), {server});
    }
};

// Versus Computer: the player's line and the four levels' lines, written
// from TEXT_MARGIN inside a box centred on the picture.
struct VersusComputerLayout {
    static constexpr int BOX_RX = 200;
    static constexpr int BOX_RY = 50;
    static constexpr int TEXT_MARGIN = 16;
    static constexpr int LEVEL_STEP = 12;
    static constexpr TextBox BOX = boxAround(PICTURE_MIDDLE_X, PICTURE_MIDDLE_Y, BOX_RX, BOX_RY);
    static constexpr TextPlace TITLE_PLACE = centredIn(BOX, BOX.top + 4);
    static constexpr TextPlace PLAYER_PLACE = leftIn(BOX, BOX.left + TEXT_MARGIN, BOX.top + 20);
    static constexpr TextPlace level(int i) {
        return leftIn(BOX, BOX.left + TEXT_MARGIN, BOX.top + 40 + LEVEL_STEP * i);
    }
};

// The Options screen: 740 by 300 pixels under the panels, the rows 12
// pixels apart, the label at the left and the value from the middle on, the
// message under the list.
struct OptionsLayout {
    static constexpr TextBox BOX =
        boxAround(PICTURE_MIDDLE_X, PanelsLayout::BOX_TOP + 150, 370, 150);
    static constexpr int ROW_STEP = 12;
    static constexpr int VALUE_CHARS = 44; // the value column, in characters
    static constexpr TextPlace TITLE_PLACE = centredIn(BOX, BOX.top + 8);
    static constexpr int FIRST_ROW_Y = BOX.top + 30;
    static constexpr TextPlace label(int y) { return leftIn(BOX, BOX.left + 16, y); }
    static constexpr TextPlace value(int y) { return leftIn(BOX, PICTURE_MIDDLE_X - 20, y); }
    static constexpr TextPlace MESSAGE = centredIn(BOX, BOX.bottom - 20);
    static constexpr const char* TITLE = N_("--- OPTIONS ---");
    static constexpr const char* GREEN_KEYS_TITLE = N_("--- GREEN TANK'S KEYS ---");
    static constexpr const char* RED_KEYS_TITLE = N_("--- RED TANK'S KEYS ---");
    static constexpr const char* PAD_TITLE = N_("--- GAMEPAD BUTTONS ---");
    static constexpr const char* HINT1 =
        N_("(up/down choose, left/right change, enter selects or sets a key)");
    static constexpr const char* HINT2 = N_("(esc goes back to the main menu)");
};

// The results screen after a match: a title, the result in a line or two,
// the table of the two tanks (a label column and a column for each), the
// match's length and the sitting's tally; clear of the panels at the top.
struct ResultsLayout {
    static constexpr TextBox BOX = boxAround(PICTURE_MIDDLE_X, PICTURE_MIDDLE_Y + 40, 250, 92);
    static constexpr int LINE_STEP = 12;
    static constexpr int LABEL_CHARS = 16; // the table's label column
    static constexpr int VALUE_CHARS = 20; // each tank's column, the name at its longest
    static constexpr TextPlace TITLE_PLACE = centredIn(BOX, BOX.top + 8);
    // Line i of the screen under its title, centred.
    static constexpr TextPlace line(int i) { return centredIn(BOX, BOX.top + 28 + LINE_STEP * i); }
    // Under the tally: a rated match's rating change.
    static constexpr TextPlace NOTE = centredIn(BOX, BOX.top + 28 + LINE_STEP * 11);
};

// The match picture's text: each tank's name on its panel's name plate, the
// clock on its plate, the result line in its box with the time-up line over
// it, and the messages a match start or end may show in the message band.
struct MatchTextLayout {
    static constexpr TextBox GREEN_PLATE{8, 4, 141, 19, 2};
    static constexpr TextBox RED_PLATE{GAME_PICTURE_W - 142, 4, GAME_PICTURE_W - 9, 19, 2};
    static constexpr TextPlace GREEN_NAME{GREEN_PLATE, 76, 9};
    static constexpr TextPlace RED_NAME{RED_PLATE, GAME_PICTURE_W - 74, 9};
    static constexpr TextBox CLOCK_PLATE{PICTURE_MIDDLE_X - 22, 6, PICTURE_MIDDLE_X + 21, 21, 1};
    static constexpr TextPlace CLOCK{CLOCK_PLATE, PICTURE_MIDDLE_X + 1, 12};
    static constexpr TextBox RESULT_BOX = boxAround(PICTURE_MIDDLE_X, 60, 200, 12);
    static constexpr TextPlace RESULT = centredIn(RESULT_BOX, 60);
    static constexpr TextPlace TIME_UP_PLACE = centredIn(RESULT_BOX, 50);
    static constexpr const char* TIME_UP = N_("Time is up! (press esc or wait)");
    // The way out, one line in the strip between the panels under the clock:
    // in a match, after its first ESC, on the result banner, in playback.
    static constexpr TextBox HINT_STRIP{147, 24, GAME_PICTURE_W - 147, 35, 2};
    static constexpr TextPlace HINT = centredIn(HINT_STRIP, 26);
    static constexpr const char* MATCH_HINT = N_("(esc twice leaves the match)");
    static constexpr const char* LEAVE_QUESTION =
        N_("ESC again leaves: this match counts for nobody");
    static constexpr const char* RUN_OUT_HINT = N_("(esc: on to the results now)");
    static constexpr const char* PLAYBACK_HINT =
        N_("(space pauses, left/right change the speed, esc goes back)");
    static constexpr const char* NO_START_CELLS =
        N_("The selected arena is missing start position(s)!");
    static constexpr const char* NO_SHOT_STORE =
        N_("! - Error allocating memory for shots. Sorry. - !");
    static constexpr const char* REPLAY_NOT_SAVED =
        N_("! - The replay of this match was not saved - !");
};

// The boxes not drawn around a middle still centre their lines on the picture's.
static_assert(MessageBandLayout::TEXT.x == PICTURE_MIDDLE_X);
static_assert(ReplaysLayout::STATUS.x == PICTURE_MIDDLE_X);
