#pragma once
// The results screen shown after a decided match, once its run-out is over:
// who won and how (a tank destroyed, the clock, a flawless victory), each
// tank's armour left, shots fired, hits and accuracy, the match's length and
// this sitting's tally between the two names. ENTER plays the same match
// again (the same players, arena and computer levels), ESC goes to the menu.
// The decisions and every text are here; the shell only draws them.
#include "core/KeyEdges.h"
#include "core/Translate.h"
#include "match/MatchResult.h"
#include "match/MatchTally.h"
#include "results/SittingTally.h"
#include "screens/ScreenLayout.h"

#include <cstdint>
#include <string>
#include <vector>

// What the screen reports, taken from the match as it ended.
struct MatchReport {
    std::string names[2]; // green, red
    MatchResult result;
    MatchTally tally;
    float armour[2] = {0.0f, 0.0f}; // left at the end
    float maxArmour = 100.0f;
    std::int32_t updatesPerSecond = 30;
    // Updates the match ran in all (its length when no decision was seen).
    std::int64_t updates = 0;
};

enum class ResultsInk { White, Yellow, Green, Red };

struct ResultsLine {
    std::string text;
    ResultsInk ink = ResultsInk::White;
    TextPlace place;
    bool operator==(const ResultsLine& o) const {
        return text == o.text && ink == o.ink && place.x == o.place.x && place.y == o.place.y;
    }
};

struct ResultsPass {
    bool draw = false;    // the screen is new: draw it
    bool rematch = false; // ENTER released: the same match again
    bool leave = false;   // ESC released: back to the main menu
};

// The texts of one line of the table: a label and each tank's value.
std::string resultsTableRow(const std::string& label, const std::string& green,
                            const std::string& red);
// "m:ss" of a number of updates at a rate (whole seconds, rounded down).
std::string matchLengthText(std::int64_t updates, std::int32_t updatesPerSecond);
// Hits as a share of shots, in whole percent; "-" without a shot.
std::string accuracyText(const TankTally& tank);
// What the match came to, in one line ("Ann wins: Bob's tank is destroyed").
std::string resultHeadline(const MatchReport& report);

// Where the screen was reached from, which decides what its keys do.
enum class ResultsKind {
    Local,     // a match on this computer: ENTER plays it again, ESC leaves
    Network,   // a network match: ENTER and ESC go back to the network screen
    Recording, // a recording watched: ENTER and ESC go back to the list
    Rated      // a rated match of the ladder: ENTER and ESC go back to the Online screen
};

class ResultsScreen {
  public:
    // (Shown through tr().)
    static constexpr const char* TITLE = N_("--- RESULTS ---");
    static constexpr const char* HINT1 =
        N_("(enter plays again: the same players, arena and computer levels)");
    static constexpr const char* HINT2 = N_("(esc goes back to the main menu)");
    static constexpr const char* NETWORK_HINT1 =
        N_("(enter or esc: back to the network screen, where the host starts the next match)");
    static constexpr const char* RECORDING_HINT1 = N_("(enter or esc: back to the recordings)");
    static constexpr const char* RATED_HINT1 = N_("(enter or esc: back to the Online screen)");
    static constexpr const char* NO_HINT2 = "";

    // sitting: the tally with this match already counted (null: none is
    // shown, as for a recording watched).
    ResultsScreen(const MatchReport& report, const PairScore* sitting,
                  ResultsKind kind = ResultsKind::Local);

    const char* hint1() const;
    const char* hint2() const;

    ResultsPass pass(const ScreenKeys& keys);
    // Back on top (after something covered it): drawn again, keys afresh.
    void resumed() {
        keys_.reset();
        enterArmed_ = escArmed_ = false;
        drawn_ = false;
    }

    const std::vector<ResultsLine>& lines() const { return lines_; }
    // A line under the tally (a rated match's rating change, as the ladder
    // tells it once it has played the recordings back): drawn again at once.
    void setNote(const std::string& text);

  private:
    KeyEdges keys_;
    ResultsKind kind_;
    std::vector<ResultsLine> lines_;
    bool drawn_ = false;
    bool enterArmed_ = false; // seen up since the screen came
    bool escArmed_ = false;
};
