#pragma once
// The scoreboard's steps that report to the log: start-up, saving after
// changes and the fresh read of the Scores screen. No library calls here;
// the GameState methods wrap them.
#include "core/Logger.h"
#include "players/Scoreboard.h"

#include <functional>
#include <string>
#include <vector>

extern const char* const SCOREBOARD_SAVE_ERROR_MESSAGE;
extern const char* const SCOREBOARD_READ_ERROR_MESSAGE;

// Reads the players file, falls back to the two default players, makes sure
// two players exist and picks the first two by name for the tanks. An
// unreadable file is kept as a backup (see backupName) before it is replaced,
// its first bad line is logged, and `message` (when given) gets the text the
// players are shown about it (empty when there is nothing to tell).
// Returns true when no two players could be provided and the game must quit.
bool startScoreboard(Scoreboard& board, Logger* log, const std::string& path,
                     std::vector<PlayerRecord*>& playersByName, std::string& greenPlayerName,
                     std::string& redPlayerName, std::string* message = nullptr);

// The first of `path`.bak, `path`.bak.1, `path`.bak.2, ... that is not taken,
// so a backup never replaces an older one.
std::string backupName(const std::string& path,
                       const std::function<bool(const std::string&)>& taken);

// The log line about a players file that could not be read.
std::string loadProblemText(const std::string& fileName, const LoadProblem& problem);

// Saves after changes and reports it: `showMessage` gets the error band's text
// before the error is logged.
bool saveScoreboardReported(Scoreboard& board, Logger* log, const std::string& path,
                            const std::function<void(const std::string&)>& showMessage);

// Reads the players file afresh for the Scores screen and lists the register by
// rank. When the file cannot be read (or holds nobody) the error is logged,
// the register keeps what it held before, and false is returned.
bool reloadForScores(Scoreboard& board, Logger* log, const std::string& path,
                     std::vector<PlayerRecord*>& playersByRank);
