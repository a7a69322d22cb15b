/*
 * Turns a match report into lines of text, each with an ink and a place, and decides what Enter
 * and Esc do while they are shown. The constructor reads the report and the optional sitting score
 * once and builds the list; setNote can later swap one line of it. The keys go through pass, which
 * answers with a rematch, a leave or a request to draw, the last only at first and after setNote.
 */
#include "results/ResultsScreen.h"

#include "core/ShortenText.h"
#include "core/Translate.h"
#include "screens/ScreenText.h"

#include <algorithm>
#include <cstdio>

namespace {

using L = ResultsLayout;

// The table: a label column, then the green and the red tank's columns, each
// right-aligned; the three together centred in the box.
constexpr int TABLE_CHARS = L::LABEL_CHARS + 2 * L::VALUE_CHARS;
constexpr int TABLE_LEFT = PICTURE_MIDDLE_X - TABLE_CHARS * GLYPH_SIZE / 2;

TextPlace rightAligned(int columnEndChar, int y, const std::string& text) {
    // columnEndChar counts characters from the table's left edge. The text starts its own width
    // before that column end, so values of different lengths line up on their last character.
    const int right = TABLE_LEFT + columnEndChar * GLYPH_SIZE;
    return leftIn(L::BOX, right - textWidth(text), y);
}

std::string percentText(float part, float whole) {
    // The negated test also catches NaN, so a zero, negative or NaN whole gives a dash instead of
    // a division.
    if (!(whole > 0.0f))
        return "-";
    const float share = std::clamp(part / whole, 0.0f, 1.0f);
    // The cast drops the fraction, so the added half rounds to the nearest percent: 2 hits of 3
    // shots give 66.67 + 0.5 = 67.17, shown as 67%.
    return std::to_string(static_cast<int>(share * 100.0f + 0.5f)) + "%";
}

} // namespace

std::string resultsTableRow(const std::string& label, const std::string& green,
                            const std::string& red) {
    char row[128];
    // The widths are minimums: a longer text is not cut but pushes the columns after it to the
    // right.
    std::snprintf(row, sizeof row, "%-*s%*s%*s", L::LABEL_CHARS, label.c_str(), L::VALUE_CHARS,
                  green.c_str(), L::VALUE_CHARS, red.c_str());
    return row;
}

std::string matchLengthText(std::int64_t updates, std::int32_t updatesPerSecond) {
    if (updatesPerSecond <= 0 || updates < 0)
        return "-";
    // Part seconds are dropped: 4530 updates at 60 per second are 75 whole seconds, shown as 1:15.
    // Minutes run on past 59.
    const std::int64_t seconds = updates / updatesPerSecond;
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string accuracyText(const TankTally& tank) {
    if (tank.shots <= 0)
        return "-";
    return percentText(static_cast<float>(tank.hits), static_cast<float>(tank.shots));
}

std::string resultHeadline(const MatchReport& report) {
    const MatchResult& r = report.result;
    const bool destroyed[2] = {!(report.armour[0] > 0.0f), !(report.armour[1] > 0.0f)};
    // Any winner other than 0 or 1 is a draw; returning here keeps w and 1 - w valid as indexes
    // below.
    if (r.winner != 0 && r.winner != 1) {
        if (destroyed[0] && destroyed[1])
            return tr("A draw: both tanks are destroyed");
        return tr("A draw: equal armour when the time ran out");
    }
    const int w = r.winner;
    const std::string& winner = report.names[w];
    if (destroyed[1 - w])
        // Translators: %s is the winner's name.
        return fillIn(w == 0 ? tr("%s wins: the red tank is destroyed")
                             : tr("%s wins: the green tank is destroyed"),
                      {winner});
    return fillIn(tr("%s wins on armour when the time ran out"), {winner});
}

ResultsScreen::ResultsScreen(const MatchReport& report, const PairScore* sitting, ResultsKind kind)
    : kind_(kind) {
    auto add = [&](std::string text, ResultsInk ink, const TextPlace& place) {
        lines_.push_back({fitToPlace(place, text), ink, place});
    };
    add(tr(TITLE), ResultsInk::Yellow, L::TITLE_PLACE);
    add(resultHeadline(report), ResultsInk::White, L::line(0));
    // The winner is tested again because a draw's -1 must not index the names.
    if (report.result.flawless && (report.result.winner == 0 || report.result.winner == 1))
        add(fillIn(tr("a flawless victory: %s lost no armour"),
                   {report.names[report.result.winner]}),
            ResultsInk::Yellow, L::line(1));

    // The table: the names over their columns, then one row per count.
    const ResultsInk tankInk[2] = {ResultsInk::Green, ResultsInk::Red};
    auto row = [&](int i, const std::string& label, const std::string& green,
                   const std::string& red) {
        const int y = L::line(i).y;
        if (!label.empty())
            add(label, ResultsInk::White, leftIn(L::BOX, TABLE_LEFT, y));
        const std::string values[2] = {green, red};
        for (int t = 0; t < 2; ++t) {
            // Cutting to two characters less than the column keeps a gap between neighbouring
            // values. The cut text is also what rightAligned measures, so the place fits what is
            // drawn.
            const std::string shown = shortenText(values[t], L::VALUE_CHARS - 2);
            add(shown, tankInk[t],
                rightAligned(L::LABEL_CHARS + L::VALUE_CHARS * (t + 1), y, shown));
        }
    };
    row(3, "", report.names[0], report.names[1]);
    const MatchTally& tally = report.tally;
    // Translators: the table's labels, at most 15 letters each.
    row(4, tr("armour left"), percentText(report.armour[0], report.maxArmour),
        percentText(report.armour[1], report.maxArmour));
    row(5, tr("shots fired"), std::to_string(tally.tanks[0].shots),
        std::to_string(tally.tanks[1].shots));
    row(6, tr("hits"), std::to_string(tally.tanks[0].hits), std::to_string(tally.tanks[1].hits));
    row(7, tr("accuracy"), accuracyText(tally.tanks[0]), accuracyText(tally.tanks[1]));

    // A negative decidedAfter means no deciding update was noted, so all updates count; otherwise
    // those after the decision are left out of the length.
    const std::int64_t length = tally.decidedAfter >= 0 ? tally.decidedAfter : report.updates;
    // Translators: the match's length, "m:ss".
    add(fillIn(tr("match length %s"), {matchLengthText(length, report.updatesPerSecond)}),
        ResultsInk::White, L::line(9));
    if (!sitting)
        return;
    const std::string wins[2] = {std::to_string(sitting->wins[0]),
                                 std::to_string(sitting->wins[1])};
    const std::string score = sitting->draws > 0
                                  // Translators: the green player's name and wins, the red one's
                                  // wins and name ("Ann 2 - 1 Bob"), and the draws.
                                  ? fillIn(trn("this sitting: %1$s %2$s - %3$s %4$s, %5$s draw",
                                               "this sitting: %1$s %2$s - %3$s %4$s, %5$s draws",
                                               static_cast<unsigned long>(sitting->draws)),
                                           {report.names[0], wins[0], wins[1], report.names[1],
                                            std::to_string(sitting->draws)})
                                  : fillIn(tr("this sitting: %1$s %2$s - %3$s %4$s"),
                                           {report.names[0], wins[0], wins[1], report.names[1]});
    add(score, ResultsInk::White, L::line(10));
}

const char* ResultsScreen::hint1() const {
    return kind_ == ResultsKind::Local     ? HINT1
           : kind_ == ResultsKind::Network ? NETWORK_HINT1
           : kind_ == ResultsKind::Rated   ? RATED_HINT1
                                           : RECORDING_HINT1;
}

void ResultsScreen::setNote(const std::string& text) {
    const TextPlace place = L::NOTE;
    // The note is recognised by its height alone, so a new note replaces the old one and an empty
    // text just removes it. No other line may share that y, or it would go too.
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                                [&](const ResultsLine& l) { return l.place.y == place.y; }),
                 lines_.end());
    if (!text.empty())
        lines_.push_back({fitToPlace(place, text), ResultsInk::Green, place});
    drawn_ = false;
}

const char* ResultsScreen::hint2() const {
    return kind_ == ResultsKind::Local ? HINT2 : NO_HINT2;
}

ResultsPass ResultsScreen::pass(const ScreenKeys& keys) {
    ResultsPass out;
    keys_.sample(keys);
    // A key already down when the screen came (a fire key, the ESC that
    // shortened the run-out) acts only once it has been let go and pressed again.
    if (enterArmed_ && keys_.released(&ScreenKeys::enter)) {
        if (kind_ == ResultsKind::Local)
            out.rematch = true;
        else
            out.leave = true;
    } else if (escArmed_ && keys_.released(&ScreenKeys::esc))
        out.leave = true;
    // Arming comes after the release tests on purpose. If Enter is held when the screen comes, the
    // pass that sees it let go finds it unarmed, does nothing and arms it here; the next press and
    // release acts. Armed first, that early release would already count.
    enterArmed_ = enterArmed_ || !keys.enter;
    escArmed_ = escArmed_ || !keys.esc;
    if (!drawn_) {
        drawn_ = true;
        out.draw = true;
    }
    return out;
}
