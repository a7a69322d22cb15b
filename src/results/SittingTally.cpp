/*
 * Keeps one score per pair of names in a list searched from the start; both methods sort the two
 * names the same way, so a lookup finds what was counted.
 */
#include "results/SittingTally.h"

void SittingTally::count(const std::string& green, const std::string& red, int winner) {
    const bool swapped = red < green;
    const std::string& first = swapped ? red : green;
    const std::string& second = swapped ? green : red;
    Entry* entry = nullptr;
    for (Entry& e : entries_)
        if (e.first == first && e.second == second)
            entry = &e;
    if (!entry) {
        entries_.push_back(Entry{first, second, PairScore()});
        // Taken only after the push, which may move the entries.
        entry = &entries_.back();
    }
    if (winner != 0 && winner != 1) {
        ++entry->score.draws;
        return;
    }
    // Green is first unless swapped.
    const int side = (winner == 0) != swapped ? 0 : 1;
    // With green "Bob" and red "Ann" swapped is true, so winner 0 gives side 1, Bob's.
    ++entry->score.wins[side];
}

PairScore SittingTally::between(const std::string& a, const std::string& b) const {
    const bool swapped = b < a;
    const std::string& first = swapped ? b : a;
    const std::string& second = swapped ? a : b;
    for (const Entry& e : entries_) {
        if (e.first != first || e.second != second)
            continue;
        PairScore s = e.score;
        // Turns only the copy round to the asked order; the stored entry stays sorted.
        if (swapped)
            std::swap(s.wins[0], s.wins[1]);
        return s;
    }
    return PairScore();
}
