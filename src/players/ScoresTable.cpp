/*
 * Turns one pass of key states into a scroll position, a wish to redraw and a wish to leave, and
 * formats the rows to print. Several keys may move the offset in the same pass; one wrap after
 * them brings it back into the list.
 */
#include "players/ScoresTable.h"

#include <algorithm>
#include <cstdio>

ScoresScreen::Pass ScoresScreen::pass(const ScoresKeys& keys) {
    Pass result;
    keys_.sample(keys);
    auto pressed = [&](KeyEdges::Key k) { return keys_.pressed(k); };

    if (keys_.released(&ScoresKeys::esc))
        result.leave = true;
    if (pressed(&ScoresKeys::up))
        offset_ -= 1;
    if (pressed(&ScoresKeys::down))
        offset_ += 1;
    if (pressed(&ScoresKeys::pgUp))
        offset_ -= SCORES_ROWS - 1;
    if (pressed(&ScoresKeys::pgDn))
        offset_ += SCORES_ROWS - 1;
    if (pressed(&ScoresKeys::home))
        offset_ = 0;
    if (pressed(&ScoresKeys::end))
        offset_ = count_ - SCORES_ROWS;
    // C++ remainders keep the sign, so count_ is added before the second remainder: with 12
    // entries, up from row 0 gives -1, then 11.
    if (count_ > 0)
        offset_ = ((offset_ % count_) + count_) % count_;
    else
        offset_ = 0;

    // The initial -1 forces a draw on the first pass.
    if (offset_ != lastDrawnOffset_) {
        result.draw = true;
        lastDrawnOffset_ = offset_;
    }
    return result;
}

int scoresRowsShown(int count, int offset) {
    return std::max(0, std::min(SCORES_ROWS, count - offset));
}

std::string formatScoreRow(int position, const PlayerRecord& record) {
    // Each number ends where its column's title in the header ends.
    char row[160];
    std::snprintf(
        row, sizeof row, "%4i.  %-18s%7llu%8u%11u%10u", position, record.name.c_str(),
        static_cast<unsigned long long>(record.rankScore()), static_cast<unsigned>(record.gamesWon),
        static_cast<unsigned>(record.flawlessVictories), static_cast<unsigned>(record.gamesPlayed));
    return row;
}
