#pragma once
// The Scores screen's decisions for one pass and its row texts, without the
// library.
#include "core/KeyEdges.h"
#include "players/Scoreboard.h"

#include <string>

// Positions shown at once.
constexpr int SCORES_ROWS = 10;

using ScoresKeys = ScreenKeys;

class ScoresScreen {
  public:
    explicit ScoresScreen(int count) : count_(count) {}

    struct Pass {
        bool draw = false;  // draw the table from offset()
        bool leave = false; // ESC was released
    };
    Pass pass(const ScoresKeys& keys);

    // Index of the first row shown, 0 to count - 1.
    int offset() const { return offset_; }

  private:
    int count_;
    int offset_ = 0;
    int lastDrawnOffset_ = -1;
    KeyEdges keys_;
};

// Rows shown from `offset`: up to ten, fewer at the end of the list.
int scoresRowsShown(int count, int offset);

// One table row: the position, a dot, the name and the three counters in
// their columns. The name is only ever a value here, never a format.
std::string formatScoreRow(int position, const PlayerRecord& record);
