#pragma once
// Glicko-2 ratings (Mark Glickman's system): a player's strength as a rating,
// how sure the ladder is of it (the deviation), and how erratic the player's
// results are (the volatility). The ladder rates every match as a period of
// its own, so each verified result moves both players at once.
#include <cstddef>

struct Glicko2Rating {
    double rating = 1500.0;
    double deviation = 350.0;
    double volatility = 0.06;
};

// One game of a rating period: the opponent as rated before the period and
// the score (1 a win, 0.5 a draw, 0 a loss).
struct Glicko2Game {
    Glicko2Rating opponent;
    double score = 0.0;
};

struct Glicko2Settings {
    double tau = 0.5;              // how fast the volatility may change
    double convergence = 0.000001; // of the volatility's iteration
    double maxDeviation = 350.0;   // a player never gets less certain than a newcomer
    int maxIterations = 100;       // the iteration's bound, whatever the numbers
};

// The rating after one period with these games. With no games the deviation
// grows as the volatility says and nothing else changes.
Glicko2Rating glicko2Update(const Glicko2Rating& player, const Glicko2Game* games,
                            std::size_t count, const Glicko2Settings& settings = {});

// The expected score of a against b (0..1), as the ladder shows it.
double glicko2Expected(const Glicko2Rating& a, const Glicko2Rating& b);

// A rating stays provisional until this many rated matches.
constexpr int LADDER_PROVISIONAL_MATCHES = 10;
inline bool ratingProvisional(int ratedMatches) {
    return ratedMatches < LADDER_PROVISIONAL_MATCHES;
}
