/*
 * Runs the Online screen as a state machine over stage_, one step per pass(). A pass samples the
 * keys, pumps the line, gives each arrived message to handle(), and only then lets the keys act on
 * the stage that results. makeView() turns the state into lines of text, and a draw is asked for
 * when they differ from the last ones. open() comes before the first pass; after a pass has asked
 * for play or watch, played() or watched() brings the lobby back.
 */
#include "ladder/OnlineLobby.h"

#include "ladder/LadderMessages.h"

#include "screens/ScreenLayout.h"

#include <cctype>
#include <cstdio>

namespace {

using L = OnlineLayout;

const char* const ENTRIES[OnlineLobby::ENTRY_COUNT] = {L::QUICK_MATCH, L::WATCH, L::TOP_TEN,
                                                       L::BACK};

std::string tenthsText(std::int32_t tenths) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", tenths / 10.0);
    return b;
}

// The plus sign is forced, so a gain of 85 tenths reads "+8.5" and no change reads "+0.0".
std::string signedTenths(std::int32_t tenths) {
    char b[32];
    std::snprintf(b, sizeof b, "%+.1f", tenths / 10.0);
    return b;
}

// A live match's rating in whole points; an unrated duel's players have none.
std::string wholePoints(std::int32_t tenths) {
    if (tenths == 0)
        return "-";
    // Rounds half away from zero: 15235 gives 15240 / 10 = 1524, 15234 gives 1523, and -15 gives
    // -2. Plain division would cut towards zero.
    return std::to_string((tenths + (tenths >= 0 ? 5 : -5)) / 10);
}

// Minutes are not carried into hours: 3725 seconds read "62:05".
std::string clockText(std::uint32_t seconds) {
    char b[32];
    std::snprintf(b, sizeof b, "%u:%02u", seconds / 60, seconds % 60);
    return b;
}

// A room code as the host's game reported it: letters upper case, no spaces.
std::string typedCode(const std::string& field) {
    // The field is padded with spaces to its full width, so dropping them leaves just the code,
    // and an untouched field gives an empty string.
    std::string out;
    for (char c : field)
        if (c != ' ')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string onlineRatingText(std::int32_t tenths, bool provisional) {
    return tenthsText(tenths) + (provisional ? "?" : "");
}

// Any outcome other than a change or a hold is worded as not rated, with the ladder's own text
// filled in. A change from 15000 to 15085 tenths shows 1500.0, 1508.5 and +8.5.
std::string onlineVerdictText(const LadderMessage& m) {
    if (m.flag == LADDER_RATED_CHANGE)
        return fillIn(tr(L::RATED), {tenthsText(m.rating), tenthsText(m.newRating),
                                     signedTenths(m.newRating - m.rating)});
    return fillIn(tr(m.flag == LADDER_RATED_HELD ? L::HELD : L::NOT_RATED), {m.text});
}

// The line is kept by reference and must outlive the lobby. The code field starts as
// ONLINE_CODE_WIDTH spaces, its blank state.
OnlineLobby::OnlineLobby(LadderLine& line, std::string server, std::string name)
    : line_(line), server_(std::move(server)), name_(std::move(name)),
      code_(ONLINE_CODE_WIDTH, ' ') {}

OnlineLobby::Pass OnlineLobby::open(const ScreenKeys& keys, std::uint64_t nowMs) {
    Pass out;
    openedMs_ = nowMs;
    keys_.reset();
    // Takes the keys as they are now for a baseline, so the key that opened this screen does not
    // act on it.
    keys_.sample(keys);
    fresh_ = false;
    if (server_.empty())
        fail(tr(L::NO_LADDER), out);
    view_ = makeView(nowMs);
    drawn_ = true;
    out.draw = true;
    return out;
}

// Once Failed, pass() no longer pumps the line and Esc only leaves the screen; makeView() shows
// the reason.
void OnlineLobby::fail(const std::string& why, Pass&) {
    failure_ = why;
    stage_ = Stage::Failed;
}

// For requests that need no field besides their type.
void OnlineLobby::ask(std::uint8_t type) {
    LadderMessage m;
    m.type = type;
    line_.request(m);
}

OnlineLobby::Pass OnlineLobby::pass(const ScreenKeys& keys, KeyBuffer& typed, std::uint64_t nowMs) {
    Pass out;
    // Another screen or a band had the keys since the last pass, so the baseline is taken anew;
    // otherwise a key used there could act here.
    if (fresh_) {
        keys_.reset();
        keys_.sample(keys);
        fresh_ = false;
    }
    keys_.sample(keys);
    const bool esc = keys_.released(&ScreenKeys::esc);
    const bool enter = keys_.released(&ScreenKeys::enter);
    const bool up = keys_.pressed(&ScreenKeys::up);
    const bool down = keys_.pressed(&ScreenKeys::down);

    if (stage_ != Stage::Failed) {
        line_.pump();
        // HELLO waits until the line is ready. helloSent_ takes the result of request(), so a
        // refused one is tried again on the next pass.
        if (stage_ == Stage::Connecting && !helloSent_ && line_.ready()) {
            LadderMessage hello;
            hello.type = LADDER_HELLO;
            hello.name = name_;
            helloSent_ = line_.request(hello);
        }
        LadderMessage m;
        // Everything received is handled before the connection is checked, so a refusal that came
        // just before the line closed gives the reason shown, not the lost connection.
        while (line_.next(m))
            handle(m, out, nowMs);
        if (stage_ != Stage::Failed && !line_.connected())
            fail(line_.error().empty() ? fillIn(tr(L::NO_ANSWER), {server_})
                                       : shownLadderMessage(line_.error()),
                 out);
        else if (stage_ == Stage::Connecting && nowMs - openedMs_ > ONLINE_CONNECT_MS)
            fail(fillIn(tr(L::NO_ANSWER), {server_}), out);
    }

    // Uses the stage as the messages left it: Esc released in the pass that brings PAIRED no
    // longer cancels, because the stage is Playing by then.
    switch (stage_) {
    case Stage::Connecting:
    case Stage::Failed:
        if (esc)
            out.leave = true;
        break;
    case Stage::Menu:
        if (down)
            choice_ = (choice_ + 1) % ENTRY_COUNT;
        else if (up)
            choice_ = (choice_ + ENTRY_COUNT - 1) % ENTRY_COUNT;
        if (esc || (enter && choice_ == BACK)) {
            out.leave = true;
        } else if (enter && choice_ == QUICK_MATCH) {
            ask(LADDER_QUEUE);
            // Start of the seconds counted on the waiting view. The stage changes without waiting
            // for QUEUED; an ERROR brings it back to the menu.
            queuedMs_ = nowMs;
            stage_ = Stage::Queued;
        } else if (enter && choice_ == WATCH) {
            // Entering the list is the same step as returning from a watched match.
            watched(nowMs);
        } else if (enter && choice_ == TOP_TEN) {
            // Keeps an earlier list from showing while the new one is on its way.
            top_.clear();
            ask(LADDER_TOP);
            stage_ = Stage::Top;
        }
        break;
    case Stage::Queued:
        if (esc) {
            ask(LADDER_CANCEL);
            stage_ = Stage::Menu;
        }
        break;
    case Stage::Verdict:
        if (esc)
            stage_ = Stage::Menu; // the verdict still comes, and is shown then
        break;
    case Stage::Live: {
        // Counted from the last request, not from its answer.
        if (nowMs - liveAskedMs_ >= ONLINE_LIVE_REFRESH_MS) {
            ask(LADDER_LIVE);
            liveAskedMs_ = nowMs;
        }
        // With three matches there are four entries, 0 to 3, and 3 is the code field. The count is
        // at least one, so the remainders below are always defined.
        const int entries = static_cast<int>(live_.size()) + 1; // the code field last
        if (down)
            liveChoice_ = (liveChoice_ + 1) % entries;
        else if (up)
            liveChoice_ = (liveChoice_ + entries - 1) % entries;
        const bool onCode = liveChoice_ == entries - 1;
        // The buffer is emptied even when a match is chosen, so that keys typed there do not turn
        // up in the code field later.
        while (typed.keyWaiting()) {
            const int entry = typed.readKey();
            const int scan = entry >> 8;
            if (!onCode || scan == ENTRY_SCAN_ENTER || scan == ENTRY_SCAN_ENTER_PAD ||
                scan == ENTRY_SCAN_ESC || scan == ENTRY_SCAN_UP || scan == ENTRY_SCAN_DOWN)
                continue; // acted on when released, above
            editField(code_, cursor_, entry);
        }
        if (esc) {
            stage_ = Stage::Menu;
        } else if (enter) {
            // handle() keeps liveChoice_ within the list's size, so when it is not on the code
            // field it is a valid index.
            const std::string code =
                onCode ? typedCode(code_) : live_[static_cast<std::size_t>(liveChoice_)].code;
            // Enter on a blank code field does nothing.
            if (!code.empty()) {
                out.watch = true;
                out.code = code;
            }
        }
        break;
    }
    case Stage::Top:
        if (esc || enter)
            stage_ = Stage::Menu;
        break;
    case Stage::Playing:
        break;
    }

    const OnlineView now = makeView(nowMs);
    // The waiting view holds whole seconds, so it redraws about once a second, not on every pass.
    // A message band forces a redraw even when the text is the same.
    if (!drawn_ || now != view_ || !out.messages.empty()) {
        view_ = now;
        drawn_ = true;
        out.draw = true;
    }
    if (!out.messages.empty() || out.play || out.watch)
        fresh_ = true; // another screen or a band has the keys next
    return out;
}

void OnlineLobby::handle(const LadderMessage& m, Pass& out, std::uint64_t) {
    switch (m.type) {
    case LADDER_ACCOUNT:
        account_ = m;
        if (stage_ == Stage::Connecting)
            stage_ = Stage::Menu;
        break;
    case LADDER_PAIRED:
        // A pairing counts only while waiting; one that arrives after the wait was called off is
        // dropped.
        if (stage_ != Stage::Queued)
            break;
        paired_ = m;
        stage_ = Stage::Playing;
        out.play = true;
        out.paired = m;
        break;
    case LADDER_RATED:
        // Taken in any stage, since a verdict may come long after the player went back to the
        // menu.
        takeVerdict(m);
        out.messages.push_back(verdict_);
        break;
    case LADDER_LIVE_LIST:
        live_ = m.live;
        // The highest valid choice equals the list's size, the code field. If choice 5 was set and
        // two matches remain, it becomes 2.
        if (liveChoice_ > static_cast<int>(live_.size()))
            liveChoice_ = static_cast<int>(live_.size());
        break;
    case LADDER_TOP_LIST:
        top_ = m.top;
        break;
    case LADDER_ERROR:
        // Before the account has come, an error means going online failed. Later it is shown as a
        // band, and a wait for an opponent or a verdict ends with it.
        if (stage_ == Stage::Connecting) {
            fail(m.text, out);
            break;
        }
        if (stage_ == Stage::Queued || stage_ == Stage::Verdict)
            stage_ = Stage::Menu;
        out.messages.push_back(m.text);
        break;
    default:
        break; // QUEUED, RECEIVED and the like say nothing new
    }
}

void OnlineLobby::takeVerdict(const LadderMessage& m) {
    verdict_ = onlineVerdictText(m);
    // Brings the stored account up to date without a new ACCOUNT. The tenth rated match clears the
    // provisional flag; other outcomes leave the standing alone.
    if (m.flag == LADDER_RATED_CHANGE) {
        account_.rating = m.newRating;
        account_.deviation = m.newDeviation;
        ++account_.matches;
        account_.flag = account_.matches < 10 ? 1 : 0;
    }
    // A player who has moved on to another stage, such as Live or Queued, is left there.
    if (stage_ == Stage::Verdict || stage_ == Stage::Playing)
        stage_ = Stage::Menu;
}

void OnlineLobby::played(const OnlinePlayed& p, std::uint64_t) {
    if (!p.sent) {
        LadderMessage m;
        m.type = LADDER_RECORDING;
        m.matchId = paired_.matchId;
        // Without a recording the ending is sent as NO_PATH, whatever p.ending says.
        m.flag = p.recording.empty() ? static_cast<std::uint8_t>(LADDER_ENDED_NO_PATH) : p.ending;
        m.blob = p.recording;
        line_.request(m);
    }
    // Must precede takeVerdict(), which moves on to the menu from this stage; set afterwards, it
    // would wait for a verdict already taken.
    stage_ = Stage::Verdict;
    if (p.rated)
        takeVerdict(p.verdict); // seen on the results screen already: no band
    fresh_ = true;
    // The other screen drew over this one, so the next pass draws even if the view is unchanged.
    drawn_ = false;
}

void OnlineLobby::watched(std::uint64_t nowMs) {
    ask(LADDER_LIVE);
    liveAskedMs_ = nowMs;
    stage_ = Stage::Live;
    fresh_ = true;
    drawn_ = false;
}

void OnlineLobby::close() {
    if (stage_ == Stage::Queued)
        ask(LADDER_CANCEL);
}

// Changes nothing, so pass() can build a view each time merely to compare it.
OnlineView OnlineLobby::makeView(std::uint64_t nowMs) const {
    OnlineView v;
    auto add = [&v](std::string text, OnlineInk ink) { v.lines.push_back({std::move(text), ink}); };
    v.hint = tr(L::HINT_BACK);
    switch (stage_) {
    case Stage::Connecting:
        add(fillIn(tr(L::CONNECTING), {name_, server_}), OnlineInk::Yellow);
        break;
    case Stage::Failed:
        add(failure_, OnlineInk::Red);
        break;
    case Stage::Menu:
        add(fillIn(tr(L::ACCOUNT), {account_.name, onlineRatingText(account_.rating, account_.flag),
                                    std::to_string(account_.matches)}),
            OnlineInk::White);
        if (account_.flag)
            add(tr(L::PROVISIONAL), OnlineInk::Black);
        if (!verdict_.empty())
            add(verdict_, OnlineInk::Green);
        for (int i = 0; i < ENTRY_COUNT; ++i)
            add(tr(ENTRIES[i]), choice_ == i ? OnlineInk::Yellow : OnlineInk::Black);
        v.hint = tr(L::HINT_MENU);
        break;
    case Stage::Queued:
        add(fillIn(tr(L::QUEUED), {std::to_string((nowMs - queuedMs_) / 1000)}), OnlineInk::Yellow);
        v.hint = tr(L::HINT_QUEUED);
        break;
    case Stage::Playing:
        add(fillIn(tr(L::PAIRED),
                   {paired_.name, onlineRatingText(paired_.rating, false), paired_.arena}),
            OnlineInk::White);
        break;
    case Stage::Verdict:
        add(tr(L::AWAITING_VERDICT), OnlineInk::Yellow);
        break;
    case Stage::Live: {
        add(tr(L::WATCH), OnlineInk::White);
        // Also shown until the first answer arrives.
        if (live_.empty())
            add(tr(L::LIVE_NONE), OnlineInk::Black);
        for (std::size_t i = 0; i < live_.size(); ++i) {
            const LadderLiveEntry& e = live_[i];
            add(fillIn(tr(L::LIVE_ENTRY),
                       {e.green, wholePoints(e.greenRating), e.red, wholePoints(e.redRating),
                        clockText(e.seconds), e.arena}),
                liveChoice_ == static_cast<int>(i) ? OnlineInk::Yellow : OnlineInk::Black);
        }
        // The field as typed, with a cursor while it is chosen.
        const bool onCode = liveChoice_ == static_cast<int>(live_.size());
        add(fillIn(tr(L::ROOM_CODE), {fieldText(code_) + (onCode ? "_" : "")}),
            onCode ? OnlineInk::Yellow : OnlineInk::Black);
        v.hint = tr(L::HINT_LIVE);
        break;
    }
    case Stage::Top:
        add(tr(L::TOP_TEN), OnlineInk::White);
        // A list may hold more than ten entries; the rest are not shown. Entries carry no
        // provisional flag, so it is derived from fewer than ten matches, as in takeVerdict().
        for (std::size_t i = 0; i < top_.size() && i < 10; ++i)
            add(fillIn(tr(L::TOP_ENTRY), {std::to_string(i + 1), top_[i].name,
                                          onlineRatingText(top_[i].rating, top_[i].matches < 10),
                                          std::to_string(top_[i].matches)}),
                top_[i].name == name_ ? OnlineInk::Yellow : OnlineInk::Black);
        break;
    }
    return v;
}
