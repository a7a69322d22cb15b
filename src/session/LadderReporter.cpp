/*
 * Turns one side's match events into ladder messages on a shared line. The room code arrives
 * first, since both the start of the feed and an unrated duel's updates are sent under it. Final
 * updates are only gathered as they come; the regular pump decides when a batch leaves, and
 * finishing flushes whatever remains.
 */
#include "session/LadderReporter.h"

#include "replay/LiveReplay.h"
#include "session/MatchSession.h"

LadderReporter::LadderReporter(LadderLine& line, std::string matchId, bool host, bool watchable,
                               std::function<std::int64_t()> nowMs)
    : line_(line), matchId_(std::move(matchId)), host_(host), watchable_(watchable), nowMs_(nowMs) {
}

void LadderReporter::roomOpened(const std::string& code) {
    code_ = code;
    if (matchId_.empty())
        return; // an unrated duel: the code names its feed, nothing more
    LadderMessage m;
    m.type = LADDER_ROOM;
    m.matchId = matchId_;
    m.code = code;
    line_.request(m);
}

void LadderReporter::begun(const MatchSession& session, std::int64_t updateLimit) {
    const Replay* start = session.recordingSoFar();
    if (!host_ || !watchable_ || !start || code_.empty())
        return;
    LadderMessage m;
    m.type = LADDER_FEED_START;
    m.code = code_;
    m.blob = liveStartBytes(*start, updateLimit);
    // What request() returns decides the rest: while this is false, an unrated duel gathers no
    // updates and finish() sends no end.
    feeding_ = line_.request(m);
}

void LadderReporter::finalUpdate(std::int64_t update, std::uint16_t controls) {
    if (matchId_.empty() && !feeding_)
        return; // an unrated duel nobody may watch: nothing to send
    // A batch carries only its first update's number, so updates must arrive in unbroken order: a
    // first of 120 with three controls stands for 120, 121 and 122.
    if (pending_.empty())
        firstPending_ = update;
    pending_.push_back(controls);
}

void LadderReporter::pump() {
    if (!pending_.empty() &&
        (nowMs_() - lastSent_ >= 1000 || pending_.size() >= LADDER_MAX_CONTROLS))
        send();
    line_.pump();
}

void LadderReporter::ended(const Replay* recording) {
    finish(recording);
}

void LadderReporter::finish(const Replay* recording) {
    if (finished_)
        return;
    finished_ = true;
    // The last controls go before the end message, so the feed's end follows every update
    // gathered.
    send();
    if (feeding_ && recording) {
        const ReplayResult& r = recording->result;
        LadderMessage m;
        m.type = LADDER_FEED_END;
        m.code = code_;
        m.blob = {static_cast<std::uint8_t>(r.over), static_cast<std::uint8_t>(r.timeUp),
                  static_cast<std::uint8_t>(r.winner), static_cast<std::uint8_t>(r.flawless),
                  r.ending};
        line_.request(m);
    }
    line_.pump();
}

void LadderReporter::send() {
    if (pending_.empty())
        return;
    LadderMessage m;
    if (matchId_.empty()) {
        m.type = LADDER_FEED;
        m.code = code_;
    } else {
        m.type = LADDER_CONTROLS;
        m.matchId = matchId_;
    }
    m.first = firstPending_;
    m.controls = pending_;
    line_.request(m);
    pending_.clear();
    lastSent_ = nowMs_();
}
