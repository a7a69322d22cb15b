/*
 * Ties the fixed computer names to the register of players. Names are matched in a folded form,
 * and that test separates people from computers both when the list is built and when people are
 * counted. Match results take the path from a name to a record, which is created when needed, and
 * then to countMatch().
 */
#include "players/ComputerPlayers.h"

#include "core/TextTrim.h"

#include <cctype>

namespace {
const char* const NAMES[COMPUTER_PLAYER_COUNT] = {"CPU Rookie", "CPU Veteran", "CPU Ace",
                                                  "CPU Master"};

std::string folded(const std::string& s) {
    std::string t = trimmedCopy(s);
    // tolower() is undefined for negative values, which a plain char may hold, hence the cast.
    for (char& ch : t)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
}

// The records are static, so pointers to them stay valid after the list is gone. Each call resets
// the counters to zero.
PlayerRecord& standIn(int level) {
    static PlayerRecord records[COMPUTER_PLAYER_COUNT];
    records[level].setFrom(NAMES[level], 0, 0, 0);
    return records[level];
}
} // namespace

const char* computerPlayerName(int level) {
    if (level < 0 || level >= COMPUTER_PLAYER_COUNT)
        return "";
    return NAMES[level];
}

int computerPlayerLevel(const std::string& name) {
    const std::string f = folded(name);
    for (int i = 0; i < COMPUTER_PLAYER_COUNT; ++i)
        if (f == folded(NAMES[i]))
            return i;
    return -1;
}

std::vector<PlayerRecord*> playersWithComputers(Scoreboard& board) {
    std::vector<PlayerRecord*> list;
    // Registered computers are skipped here and added below, so they appear in level order and not
    // among the people.
    for (PlayerRecord* r : board.playersByName())
        if (!isComputerPlayerName(r->name))
            list.push_back(r);
    for (int i = 0; i < COMPUTER_PLAYER_COUNT; ++i) {
        PlayerRecord* r = board.findPlayer(NAMES[i]);
        list.push_back(r ? r : &standIn(i));
    }
    return list;
}

int peopleListed(const std::vector<PlayerRecord*>& list) {
    int n = 0;
    for (const PlayerRecord* r : list)
        if (!isComputerPlayerName(r->name))
            ++n;
    return n;
}

// A missing computer is added under its spelling in the table, while an unregistered person gives
// null.
PlayerRecord* recordForResult(Scoreboard& board, const std::string& name) {
    PlayerRecord* r = board.findPlayer(name);
    const int level = computerPlayerLevel(name);
    if (!r && level >= 0 && board.addPlayer(NAMES[level]))
        r = board.findPlayer(NAMES[level]);
    return r;
}

namespace {
// Unlike recordForResult(), this also registers an unknown person.
PlayerRecord* recordToCount(Scoreboard& board, const std::string& name) {
    PlayerRecord* r = recordForResult(board, name);
    if (!r && !name.empty() && board.addPlayer(name))
        r = board.findPlayer(name);
    return r;
}
} // namespace

void countMatchResult(Scoreboard& board, const std::string& green, const std::string& red,
                      int winner, bool flawless) {
    // Records are held apart, so adding one leaves the other in place.
    PlayerRecord* greenRecord = recordToCount(board, green);
    PlayerRecord* redRecord = recordToCount(board, red);
    countMatch(greenRecord, redRecord, winner, flawless);
}
