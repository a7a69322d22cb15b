/*
 * Steps a network match one pass at a time: pump the link and hooks, read the keys, note a change
 * of hold, then simulate if an update is due. Leaving or a link no longer playing closes every
 * later pass.
 */
#include "session/NetworkMatchPlay.h"

#include "net/NetMessages.h"

NetworkMatchPlay::NetworkMatchPlay(NetLink& link, const MatchRun& run, NetMatchHooks* hooks,
                                   std::uint64_t nowUs)
    : link_(link), run_(run), hooks_(hooks),
      pacer_(link.match().constants.logicUpdatesPerSecond, nowUs) {}

void NetworkMatchPlay::open(const ScreenKeys& keys) {
    keys_.sample(keys);
}

NetworkMatchPlay::Pass NetworkMatchPlay::pass(const ScreenKeys& keys, ControlSource& local,
                                              std::uint64_t nowUs) {
    Pass out;
    if (left_ || link_.state() != NetLink::State::Playing) {
        out.close = true;
        return out;
    }
    link_.pump(nowUs / 1000u);
    if (hooks_)
        hooks_->pump();
    // Checked again because pumping may have just ended the match.
    if (link_.state() != NetLink::State::Playing) {
        out.close = true;
        return out;
    }
    keys_.sample(keys);
    if (keys_.released(&ScreenKeys::esc)) {
        // The first ESC only opens a question; a second before askedUntilUs_ leaves, and a later
        // one asks anew. Once the match is over, one is enough.
        if (run_.matchOver || nowUs < askedUntilUs_) {
            left_ = true;
            out.close = true;
            return out;
        }
        askedUntilUs_ = nowUs + QUESTION_US;
    }
    const Hold hold = link_.reconnecting() ? Hold::Reconnecting : Hold::None;
    out.holdChanged = hold != hold_;
    hold_ = hold;
    // Returns only now, so keys and hold are handled even on passes with no update due.
    if (!pacer_.due(nowUs))
        return out;
    // While the other computer is silent the link runs nothing and takes no
    // controls; it still settles and sends what it must.
    if (link_.step(local, nowUs / 1000u)) {
        pacer_.ran(nowUs, link_.pacingMs(pacer_.periodMs()));
        out.ran = true;
    }
    return out;
}

const char* NetworkMatchPlay::holdBand(Hold hold) {
    switch (hold) {
    case Hold::Reconnecting:
        return NetSays::RECONNECTING; // in English: the screen shows it translated
    case Hold::None:
        break;
    }
    return "";
}
