#pragma once
// The computer opponents as the players' screens see them: four fixed
// names, one per level, listed after the registered players on Choose
// Players. They cannot be registered, removed or renamed by a person. Their
// results are counted in the players file like anyone's, but a computer's
// record is added only once it has played.
#include "players/Scoreboard.h"

#include <string>
#include <vector>

constexpr int COMPUTER_PLAYER_COUNT = 4;

// "CPU Rookie", "CPU Veteran", "CPU Ace", "CPU Master" for levels 0 to 3.
const char* computerPlayerName(int level);
// The level (0..3) of a computer's name, -1 for a person's. Letter case and
// spaces around the name do not matter, so a typed name cannot copy one.
int computerPlayerLevel(const std::string& name);
inline bool isComputerPlayerName(const std::string& name) {
    return computerPlayerLevel(name) >= 0;
}

// The Choose Players list: the registered people by name, then the four
// computers (their records when they have played, otherwise stand-ins that
// live as long as the program).
std::vector<PlayerRecord*> playersWithComputers(Scoreboard& board);
// How many rows of the list are people.
int peopleListed(const std::vector<PlayerRecord*>& list);

// The record a match result is counted on: the player's own, or for a
// computer that has not played yet a new one. Null when there is none.
PlayerRecord* recordForResult(Scoreboard& board, const std::string& name);

// Counts one decided match (countMatch) for the players by name, whatever
// kind of match it was: a computer gets its record with its first result,
// and a person not in this computer's register (the other player of a network
// match) is added to it. An empty name is not counted.
void countMatchResult(Scoreboard& board, const std::string& green, const std::string& red,
                      int winner, bool flawless);
