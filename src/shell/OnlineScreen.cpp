// The Online screen (OnlineLobby decides; here are its connection to the
// ladder, a LadderClient signed with the player's key file, and its drawing),
// the rated match it opens once paired (the room at the meeting service the
// ladder named, the path, the link and the network match, with a
// LadderReporter streaming this side's final updates) and the watching of a
// live match (the match played from the ladder's feed in the match view).
#include "config/Constants.h"
#include "config/TuningCodec.h"
#include "core/Files.h"
#include "core/GamePaths.h"
#include "core/Random.h"
#include "core/Translate.h"
#include "ladder/Identity.h"
#include "ladder/LadderClient.h"
#include "ladder/LadderMessages.h"
#include "ladder/OnlineLobby.h"
#include "net/IceTransport.h"
#include "net/NetLink.h"
#include "net/NetMessages.h"
#include "net/RoomConnector.h"
#include "replay/LiveReplay.h"
#include "replay/ReplaySource.h"
#include "screens/ScreenLayout.h"
#include "session/LadderReporter.h"
#include "session/MatchSession.h"
#include "shell/GameState.h"
#include "shell/GameStateMatch.h"
#include "shell/Platform.h"
#include "shell/Screens.h"

#include <memory>

namespace {

using L = OnlineLayout;

// A failure as the player reads it: the ladder's connection, the key file and
// the network code make their messages in English (the log keeps them so).
std::string shownFailure(const std::string& english) {
    return shownNetMessage(shownLadderMessage(english));
}

// The platform's clock in milliseconds (a reporter's sending pace).
std::int64_t platformMs(GameState& game) {
    return static_cast<std::int64_t>(game.platform().nowMicroseconds() / 1000u);
}

// A rated match's reporter that also keeps the recording the match ended
// with; a match played out goes to the ladder at once, and its verdict is
// heard while the results screen is up (shown there as its note).
class RatedHooks : public LadderReporter {
  public:
    RatedHooks(LadderLine& line, const LadderMessage& paired, bool watchable,
               std::function<std::int64_t()> nowMs)
        : LadderReporter(line, paired.matchId, paired.side == 0, watchable, std::move(nowMs)),
          line_(line), matchId_(paired.matchId) {}

    void ended(const Replay* recording) override {
        if (recording)
            bytes = encodeReplay(*recording);
        LadderReporter::ended(recording);
        over_ = true;
        if (recording && recording->result.over && recording->result.ending == ENDING_DECIDED) {
            LadderMessage m;
            m.type = LADDER_RECORDING;
            m.matchId = matchId_;
            m.flag = LADDER_ENDED_PLAYED;
            m.blob = bytes;
            sent = line_.request(m);
        }
    }
    void pump() override {
        LadderReporter::pump();
        if (!over_)
            return; // before and during the match the answers are the screens'
        LadderMessage m;
        while (line_.next(m))
            if (m.type == LADDER_RATED) {
                verdict = m;
                haveVerdict = true;
            }
    }
    bool rated() const override { return true; }
    std::string resultsNote() const override {
        if (haveVerdict)
            return onlineVerdictText(verdict);
        return sent ? tr(L::AWAITING_VERDICT) : std::string();
    }

    std::vector<std::uint8_t> bytes;
    bool sent = false, haveVerdict = false;
    LadderMessage verdict;

  private:
    LadderLine& line_;
    std::string matchId_;
    bool over_ = false;
};

// One rated match, as the ladder paired it: the host opens a room at the
// meeting service and reports its code, the guest joins it with the code
// the ladder hands on; over the path they find, the host starts the match
// on the arena drawn with the ladder's tuning at once, and the network match
// plays. Then the screen closes with the recording.
class RatedMatchScreen : public Screen {
  public:
    RatedMatchScreen(GameState& game, LadderLine& line, const LadderMessage& paired,
                     OnlinePlayed& out)
        : game_(game), line_(line), paired_(paired), out_(out),
          startUs_(game.platform().nowMicroseconds()), host_(paired.side == 0),
          hooks_(line, paired, game.settings().get().watchable,
                 [&game] { return platformMs(game); }) {}

    bool open(const ScreenKeys& keys) override {
        leaveKeys_.sample(keys);
        out_ = OnlinePlayed();
        resetConstants(tuning_, nullptr);
        if (decodeTuning(paired_.blob.data(), paired_.blob.size(), TuningSet::Match, tuning_)
                .status != TuningDecode::Ok) {
            game_.log(LOG_ERROR, "online: the ladder's tuning cannot be read");
            return false;
        }
        validateConstants(tuning_);
        if (host_) {
            std::string why;
            const bool plain = paired_.arena.find('/') == std::string::npos &&
                               paired_.arena.find("..") == std::string::npos;
            resetGameRandom();
            if (!plain ||
                !arena_.loadArenaFile(joinPath(game_.dataFolder(), "maps/" + paired_.arena).c_str(),
                                      &why) ||
                !arena_.hasStartCells()) {
                game_.log(LOG_ERROR, "online: the arena " + paired_.arena + " cannot be played");
                return false;
            }
            room_ = std::make_unique<RoomConnector>();
            room_->setLogger(game_.logger());
            if (!room_->host(paired_.address, now()))
                return fail(room_->message());
        }
        game_.log(LOG_MSG, "online: match " + paired_.matchId + " against " + paired_.name +
                               " on " + paired_.arena + (host_ ? " (hosting)" : " (joining)"));
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        leaveKeys_.sample(keys);
        if (done_ || leaveKeys_.released(&ScreenKeys::esc))
            return ScreenStep::close();
        hooks_.pump();
        LadderMessage m;
        while (line_.next(m)) {
            if (m.type == LADDER_ROOM_CODE && !host_ && !room_) {
                room_ = std::make_unique<RoomConnector>();
                room_->setLogger(game_.logger());
                if (!room_->join(paired_.address, m.code, now()))
                    return failStep(room_->message());
            } else if (m.type == LADDER_ERROR) {
                return failStep(m.text);
            }
        }
        if (room_ && !link_) {
            room_->pump(now());
            if (host_ && !reported_ && !room_->code().empty()) {
                hooks_.roomOpened(room_->code());
                reported_ = true;
            }
            if (room_->state() == RoomConnector::State::Failed)
                return failStep(room_->message());
            if (room_->state() == RoomConnector::State::Connected && !openLink())
                return ScreenStep::close();
        }
        if (link_) {
            link_->pump(now());
            const NetLink::State state = link_->state();
            if (state == NetLink::State::Failed)
                return failStep(link_->message());
            if (host_ && state == NetLink::State::Lobby && !started_) {
                StartMessage offer;
                offer.constants = tuning_;
                offer.arena = arena_;
                offer.random = gameRandomState();
                offer.updateLimit = -1;
                started_ = link_->startMatch(offer, now());
            }
            if (state == NetLink::State::Ready) {
                played_ = true;
                return ScreenStep::open(networkMatchScreen(game_, *link_, startUs_, &hooks_));
            }
        }
        if (now() > MEETING_MS && !played_)
            return failStep(tr(L::NOT_MET));
        return ScreenStep::stay();
    }

    // After the match: what it came to, and back to the Online screen.
    void resumed(const ScreenKeys&) override {
        const NetLink::State state = link_ ? link_->state() : NetLink::State::Idle;
        out_.recording = hooks_.bytes;
        out_.ending = state == NetLink::State::MatchOver ? LADDER_ENDED_PLAYED
                      : state == NetLink::State::Failed  ? LADDER_ENDED_PARTNER
                                                         : LADDER_ENDED_I_LEFT;
        out_.sent = hooks_.sent;
        out_.rated = hooks_.haveVerdict;
        out_.verdict = hooks_.verdict;
        done_ = true;
    }

    void close() override {
        hooks_.finish(nullptr);
        if (link_)
            link_->leave(now());
        link_.reset();
        transport_.reset();
        room_.reset();
    }

    ScreenWait wait() const override { return ScreenWait::milliseconds(5); }

  private:
    static constexpr std::uint64_t MEETING_MS = 60000;

    std::uint64_t now() const {
        const std::uint64_t us = game_.platform().nowMicroseconds();
        return us > startUs_ ? (us - startUs_) / 1000u : 0;
    }

    // The log in English, the player in the game's language (the network's
    // and the ladder's messages are made in English).
    bool fail(const std::string& why) {
        game_.log(LOG_ERROR, "online: " + why);
        game_.canvas().showMessage(shownFailure(why));
        return false;
    }
    ScreenStep failStep(const std::string& why) {
        fail(why);
        return ScreenStep::close();
    }

    // The path is open: the link runs over it.
    bool openLink() {
        auto carried = std::make_unique<IceTransport>();
        if (!carried->open(room_.get(), host_, now()))
            return fail(carried->error());
        game_.log(LOG_MSG, std::string("network: path ") + icePathText(room_->ice().path()) + " " +
                               room_->ice().pairText());
        transport_ = std::move(carried);
        link_ = std::make_unique<NetLink>();
        link_->setLogger(game_.logger());
        // Both sides play under the name the ladder knows them by.
        const std::string name = game_.players().greenName();
        if (host_) {
            link_->setArenaName(paired_.arena);
            link_->host(transport_.get(), name, now());
        } else {
            link_->join(transport_.get(), name, now());
        }
        return true;
    }

    GameState& game_;
    LadderLine& line_;
    LadderMessage paired_;
    OnlinePlayed& out_;
    std::uint64_t startUs_;
    bool host_;
    RatedHooks hooks_;
    Constants tuning_;
    Arena arena_;
    std::unique_ptr<RoomConnector> room_;
    std::unique_ptr<NetTransport> transport_;
    std::unique_ptr<NetLink> link_;
    KeyEdges leaveKeys_;
    bool reported_ = false, started_ = false, played_ = false, done_ = false;
};

// A live match watched through the ladder, a couple of seconds behind: its
// start, then its final updates as they come, played at the logic rate in
// the match view as far as they are known, a line under the clock saying so.
// ESC leaves; at its end a band says it is over.
class WatchScreen : public Screen {
  public:
    WatchScreen(GameState& game, LadderLine& line, std::string code)
        : game_(game), line_(line), code_(std::move(code)) {}

    bool open(const ScreenKeys& keys) override {
        leaveKeys_.sample(keys);
        LadderMessage w;
        w.type = LADDER_WATCH;
        w.code = code_;
        line_.request(w);
        game_.log(LOG_MSG, "online: watching " + code_);
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        leaveKeys_.sample(keys);
        if (leaveKeys_.released(&ScreenKeys::esc)) {
            game_.log(LOG_MSG, "online: left watching " + code_);
            return ScreenStep::close();
        }
        line_.pump();
        LadderMessage m;
        while (line_.next(m)) {
            if (m.type == LADDER_WATCHING && !session_) {
                std::string why;
                if (!live_.start(m.blob, &why) || !begin())
                    return failStep(why.empty() ? tr(L::WATCH_OVER) : why);
            } else if (m.type == LADDER_FEED_UPDATES) {
                live_.add(m.first, m.controls);
            } else if (m.type == LADDER_FEED_OVER) {
                over_ = true;
            } else if (m.type == LADDER_ERROR) {
                return failStep(m.text);
            }
        }
        if (!line_.connected())
            return failStep(line_.error());
        if (!session_)
            return ScreenStep::stay();
        MatchRun& run = session_->run();
        const std::int64_t limit = live_.limit();
        bool stepped = false;
        if (done_ >= live_.known()) {
            due_->skip(); // nothing known to run yet
        } else {
            due_->run([&] {
                session_->update(*source_, *source_);
                ++done_;
                stepped = true;
                return !run.finished() && done_ < live_.known() && (limit < 0 || done_ < limit);
            });
        }
        if (stepped) {
            MatchPicture picture = session_->picture();
            picture.hint = L::WATCH_HINT;
            game_.drawMatchFrame(picture);
        }
        const bool ended =
            run.finished() || (limit >= 0 && done_ >= limit) || (over_ && done_ >= live_.known());
        if (ended) {
            game_.canvas().showMessage(tr(L::WATCH_OVER));
            return ScreenStep::close();
        }
        return ScreenStep::stay();
    }

    ScreenWait wait() const override {
        const std::uint64_t soon = game_.platform().nowMicroseconds() + 10000u;
        if (!due_)
            return ScreenWait::untilTime(soon);
        return ScreenWait::untilTime(std::min(soon, due_->wait().microseconds));
    }

    void close() override {
        if (game_.soundEnabled())
            game_.stage().sound().stopAll();
        if (session_)
            session_->end(false, false);
        due_.reset();
        source_.reset();
        session_.reset();
        if (!quitFlag.load())
            game_.switchArena(0); // the menu's arena again
    }

  private:
    bool begin() {
        MatchPlan plan = replayMatchPlan(live_.replay());
        plan.tuning = withOwnSettings(live_.replay().constants, game_.stage().tuning());
        session_ = std::make_unique<MatchSession>(game_.stage().world(), plan);
        if (!session_->start().shots) {
            session_.reset();
            return false;
        }
        source_ = std::make_unique<ReplaySource>(live_.replay());
        due_ = std::make_unique<DueUpdates>(game_, *session_);
        game_.repaint().invalidate();
        return true;
    }
    ScreenStep failStep(const std::string& why) {
        game_.log(LOG_ERROR, "online: " + why);
        game_.canvas().showMessage(shownFailure(why));
        return ScreenStep::close();
    }

    GameState& game_;
    LadderLine& line_;
    std::string code_;
    LiveReplay live_;
    std::unique_ptr<MatchSession> session_;
    std::unique_ptr<ReplaySource> source_;
    std::unique_ptr<DueUpdates> due_;
    std::int64_t done_ = 0;
    bool over_ = false;
    KeyEdges leaveKeys_;
};

class OnlineScreen : public Screen {
  public:
    explicit OnlineScreen(GameState& game)
        : game_(game), startUs_(game.platform().nowMicroseconds()),
          server_(game.settings().get().ladderServer),
          lobby_(client_, server_, game.players().greenName()) {}

    bool open(const ScreenKeys& keys) override {
        if (!server_.empty()) {
            // The player's key: made on the first time online, kept in the
            // user's folder (ladder.key, readable by its owner only).
            LadderKey key;
            std::string why, warning;
            if (loadOrCreateLadderKey(LADDER_KEY_FILE, key, &why, &warning) ==
                KeyFileResult::Failed) {
                game_.log(LOG_ERROR, "online: " + why);
                game_.canvas().showMessage(shownFailure(why));
                return false;
            }
            if (!warning.empty())
                game_.log(LOG_MSG, "online: " + warning);
            if (client_.begin(server_, key))
                game_.log(LOG_MSG, "online: going online at " + server_);
        }
        act(lobby_.open(keys, now()));
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        const OnlineLobby::Pass pass = lobby_.pass(keys, game_.platform().typedKeys(), now());
        for (const std::string& text : pass.messages)
            game_.canvas().showMessage(text);
        if (pass.leave)
            return ScreenStep::close();
        if (pass.play) {
            rated_ = true;
            return ScreenStep::open(
                std::make_unique<RatedMatchScreen>(game_, client_, pass.paired, outcome_));
        }
        if (pass.watch) {
            watching_ = true;
            return ScreenStep::open(std::make_unique<WatchScreen>(game_, client_, pass.code));
        }
        if (pass.draw)
            draw();
        return ScreenStep::stay();
    }

    void resumed(const ScreenKeys&) override {
        if (rated_)
            lobby_.played(outcome_, now());
        if (watching_)
            lobby_.watched(now());
        rated_ = watching_ = false;
        draw();
    }

    void close() override { lobby_.close(); }
    ScreenWait wait() const override { return ScreenWait::milliseconds(10); }

  private:
    std::uint64_t now() const {
        const std::uint64_t us = game_.platform().nowMicroseconds();
        return us > startUs_ ? (us - startUs_) / 1000u : 0;
    }

    void act(const OnlineLobby::Pass& pass) {
        for (const std::string& text : pass.messages)
            game_.canvas().showMessage(text);
        if (pass.draw)
            draw();
    }

    void draw() {
        const Palette& c = game_.palette();
        auto colour = [&](OnlineInk ink) {
            switch (ink) {
            case OnlineInk::White:
                return c.white;
            case OnlineInk::Yellow:
                return c.yellow;
            case OnlineInk::Red:
                return c.lightRed;
            case OnlineInk::Green:
                return c.lightGreen; // readable on the grey box
            case OnlineInk::Black:
                break;
            }
            return c.lightGrey; // the plain lines
        };
        const OnlineView& view = lobby_.view();
        Canvas& canvas = game_.canvas();
        const int rows = static_cast<int>(view.lines.size());
        game_.drawBackdrop();
        canvas.box(L::box(rows), c.white, c.grey);
        canvas.write(L::title(rows), tr(L::TITLE), c.white, c.none);
        int y = L::firstY(rows);
        for (const OnlineLine& line : view.lines) {
            canvas.write(L::line(rows, y), line.text, colour(line.ink), c.none);
            y += L::ROW_STEP;
        }
        canvas.footer(view.hint.c_str(), L::ladderHint(server_).c_str());
        canvas.present();
    }

    GameState& game_;
    std::uint64_t startUs_;
    std::string server_;
    LadderClient client_;
    OnlineLobby lobby_;
    OnlinePlayed outcome_;
    bool rated_ = false, watching_ = false;
};

} // namespace

std::unique_ptr<Screen> onlineScreen(GameState& game) {
    return std::make_unique<OnlineScreen>(game);
}
