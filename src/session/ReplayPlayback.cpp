/*
 * Plays a recording by feeding its sources to a match session and comparing the states as it goes.
 * pass() turns keys into pause, speed and leave, and tick() runs as many updates as the pace
 * grants. Reaching the end or a mismatch sets ended_, after which tick() runs nothing more. Both
 * leave a drawing request in draw_ for takeDraw() to collect.
 */
#include "session/ReplayPlayback.h"

#include <cstdio>

ReplayPlayback::ReplayPlayback(const Replay& replay, MatchSession& session)
    : replay_(replay), session_(session), sources_(makeSources(session.plan())), checker_(replay) {}

void ReplayPlayback::open(const ScreenKeys& keys) {
    keys_.sample(keys);
    escKeys_.sample(keys);
}

ReplayPlayback::Pass ReplayPlayback::pass(const ScreenKeys& keys) {
    Pass out;
    keys_.sample(keys);
    if (keys_.released(&ScreenKeys::esc)) {
        out.leave = true;
        return out;
    }
    if (keys_.pressed(&ScreenKeys::space) && !ended_) {
        pace_.togglePause();
        out.draw = true;
    }
    if (keys_.pressed(&ScreenKeys::right) && pace_.faster())
        out.draw = true;
    if (keys_.pressed(&ScreenKeys::left) && pace_.slower())
        out.draw = true;
    draw_ = draw_ || out.draw;
    return out;
}

// Samples ESC's own tracker, so a SPACE or arrow edge that comes between ticks is left for pass().
bool ReplayPlayback::leaving(const ScreenKeys& keys) {
    escKeys_.sample(keys);
    return escKeys_.released(&ScreenKeys::esc);
}

bool ReplayPlayback::tick() {
    for (int n = running() ? pace_.tick() : 0; n > 0 && !ended_; --n) {
        session_.update(sources_[0], sources_[1]);
        draw_ = true;
        const MatchRun& run = session_.run();
        // done_ is still the index of the update just run, counted from 0, so the check comes
        // before the increment.
        if (!checker_.check(done_, session_.world(), run)) {
            mismatch_ = true;
            mismatchUpdate_ = checker_.mismatchUpdate;
            ended_ = true;
        }
        ++done_;
        // Skipped after a state mismatch, which keeps the update number the checker gave.
        if (!ended_ && (done_ >= replay_.updates || run.finished())) {
            ended_ = true;
            if (!endedAsRecorded(replay_, done_, matchResult(run, session_.world()))) {
                mismatch_ = true;
                // The last update run: a wrong result after 100 updates names update 99.
                mismatchUpdate_ = done_ - 1;
            }
        }
        if (ended_)
            return true;
    }
    return false;
}

// Asking clears the request; draw_ starts true, so the first call reports a drawing.
bool ReplayPlayback::takeDraw() {
    const bool draw = draw_;
    draw_ = false;
    return draw;
}

std::string ReplayPlayback::statusLine() const {
    char line[64];
    return pace_.statusLine(ended_, line, sizeof line);
}

namespace {
constexpr const char* MISMATCH =
    N_("This replay does not play as it was recorded (after update %s).");
}

std::string ReplayPlayback::mismatchMessage() const {
    return fillIn(MISMATCH, {std::to_string(mismatchUpdate_)});
}

std::string ReplayPlayback::shownMismatchMessage() const {
    return fillIn(tr(MISMATCH), {std::to_string(mismatchUpdate_)});
}
