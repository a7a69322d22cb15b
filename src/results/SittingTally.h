#pragma once
// The running tally of this sitting: for each pair of names that played
// against each other since the game started, who won how often and how many
// matches were drawn, whichever tank each drove. Kept for as long as the game
// runs; a match left before it was decided counts for nobody and is never
// counted here.
#include <cstdint>
#include <string>
#include <vector>

struct PairScore {
    std::int32_t wins[2] = {0, 0}; // of the two names, in the order asked
    std::int32_t draws = 0;
};

class SittingTally {
  public:
    // A decided match between green and red: winner -1 draw, 0 green, 1 red.
    void count(const std::string& green, const std::string& red, int winner);
    // The score between a and b (a's wins first), zero when they never met.
    PairScore between(const std::string& a, const std::string& b) const;

  private:
    struct Entry {
        std::string first, second; // first < second
        PairScore score;           // wins[0] are first's
    };
    std::vector<Entry> entries_;
};
