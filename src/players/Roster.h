#pragma once
// The players as the game keeps them while it runs: the register (the
// players file), the two ways the screens list it (by name for Choose
// Players, by rank for Scores: each screen lists afresh as it opens and
// leaves both pointing into the register as it is), and the names of the two
// chosen to play, green and red.
#include "players/Scoreboard.h"

#include <string>
#include <vector>

class Roster {
  public:
    Scoreboard& board() { return board_; }
    const Scoreboard& board() const { return board_; }
    std::vector<PlayerRecord*>& byName() { return byName_; }
    const std::vector<PlayerRecord*>& byName() const { return byName_; }
    std::vector<PlayerRecord*>& byRank() { return byRank_; }
    const std::vector<PlayerRecord*>& byRank() const { return byRank_; }
    // The chosen players' names (a computer's name has that computer drive).
    std::string& greenName() { return greenName_; }
    const std::string& greenName() const { return greenName_; }
    std::string& redName() { return redName_; }
    const std::string& redName() const { return redName_; }
    // Both lists afresh from the register.
    void relist() {
        byName_ = board_.playersByName();
        byRank_ = board_.rankedPlayers();
    }

  private:
    Scoreboard board_;
    std::vector<PlayerRecord*> byName_;
    std::vector<PlayerRecord*> byRank_;
    std::string greenName_ = "error";
    std::string redName_ = "error";
};
