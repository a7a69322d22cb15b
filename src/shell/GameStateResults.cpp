// The results screen after a match (ResultsScreen decides and writes every
// line; this file paints it over the arena) and the report it is made from.
#include "core/Translate.h"
#include "results/ResultsScreen.h"
#include "session/MatchSession.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

// Index 0 is the green tank's side and 1 the red's, in names and armour alike. The replay screen
// replaces result afterwards with one worked out from the run and the world.
MatchReport matchReport(const MatchSession& session) {
    MatchReport report;
    report.names[0] = session.name(0);
    report.names[1] = session.name(1);
    report.result = session.result();
    report.tally = session.tally();
    report.armour[0] = session.world().greenTank.armor;
    report.armour[1] = session.world().redTank.armor;
    report.maxArmour = session.tuning().maxArmor;
    report.updatesPerSecond = session.tuning().logicUpdatesPerSecond;
    report.updates = session.run().updates;
    return report;
}

namespace {

// Carries out what results_ answers to the keys: pass checks for a rematch first, then for
// leaving, then for a redraw, so a rematch wins when several are set.
class ResultsShellScreen : public Screen {
  public:
    ResultsShellScreen(GameState& game, const MatchReport& report, const PairScore* sitting,
                       ResultsKind kind, bool* rematch, std::function<void()> everyPass,
                       std::function<std::string()> note)
        : game_(game), names_{report.names[0], report.names[1]}, results_(report, sitting, kind),
          rematch_(rematch), everyPass_(std::move(everyPass)), note_(std::move(note)) {
        // Cleared up front, so that closing without a rematch leaves the caller reading false.
        if (rematch_)
            *rematch_ = false;
    }

    bool open(const ScreenKeys&) override { return true; }

    ScreenStep pass(const ScreenKeys& keys) override {
        // Runs before the keys are judged, so also in the pass that closes the screen.
        if (everyPass_)
            everyPass_();
        if (note_) {
            std::string text = note_();
            // The note is asked for again in each pass but handed on only when its text differs
            // from the last one.
            if (text != noteShown_) {
                results_.setNote(text);
                noteShown_ = std::move(text);
            }
        }
        const ResultsPass pass = results_.pass(keys);
        if (pass.rematch) {
            if (rematch_)
                *rematch_ = true;
            return ScreenStep::close();
        }
        if (pass.leave)
            return ScreenStep::close();
        if (pass.draw)
            draw();
        return ScreenStep::stay();
    }

    void resumed(const ScreenKeys&) override { results_.resumed(); }

  private:
    void draw() {
        Canvas& canvas = game_.canvas();
        // Without a bitmap there is nothing to paint on, and drawBackdrop would clear a null one.
        if (!canvas.bitmap())
            return;
        const Palette& c = game_.palette();
        // The names of the match shown, not the roster's, which the overload without arguments
        // takes; a recording may have others.
        game_.drawBackdrop(names_[0], names_[1]);
        canvas.box(ResultsLayout::BOX, c.white, c.grey);
        for (const ResultsLine& line : results_.lines()) {
            const int ink = line.ink == ResultsInk::Yellow  ? c.yellow
                            : line.ink == ResultsInk::Green ? c.lightGreen
                            : line.ink == ResultsInk::Red   ? c.peach
                                                            : c.white;
            canvas.write(line.place, line.text, ink, c.none);
        }
        const char* hint2 = results_.hint2();
        canvas.footer(tr(results_.hint1()), *hint2 ? tr(hint2) : "");
        canvas.present();
    }

    GameState& game_;
    // Copies, because the replay screen's report is a local of its pass and is gone when this
    // screen draws.
    std::string names_[2];
    ResultsScreen results_;
    // May be null; otherwise the caller's flag, which must outlive this screen because pass writes
    // to it.
    bool* rematch_;
    std::function<void()> everyPass_;
    std::function<std::string()> note_;
    std::string noteShown_;
};

} // namespace

std::unique_ptr<Screen> resultsScreen(GameState& game, const MatchReport& report, ResultsKind kind,
                                      bool* rematch, std::function<void()> everyPass,
                                      std::function<std::string()> note) {
    // Stays null for a recording, which gets no sitting score. Otherwise it points at the local
    // below, valid only until this function returns, so nothing may keep the pointer.
    const PairScore* sitting = nullptr;
    PairScore score;
    if (kind != ResultsKind::Recording) {
        score = game.sitting().between(report.names[0], report.names[1]);
        sitting = &score;
    }
    return std::make_unique<ResultsShellScreen>(game, report, sitting, kind, rematch,
                                                std::move(everyPass), std::move(note));
}
