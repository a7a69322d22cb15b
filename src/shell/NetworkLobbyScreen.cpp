// The network screen: NetLobby decides; here are the network it talks to
// (ENet and a NetLink, open only while the screen or its match is up; over
// the internet a RoomConnector first meets the other game at the meeting
// service and the link runs over the path it opened), the match it starts
// (networkMatchScreen, GameStateNetwork.cpp) and its drawing. The games on
// this network are announced and heard through a LanSocket.
#include "config/UserSettings.h"
#include "core/Random.h"
#include "core/Translate.h"
#include "ladder/Identity.h"
#include "ladder/LadderClient.h"
#include "net/EnetTransport.h"
#include "net/HostAddresses.h"
#include "net/IceTransport.h"
#include "net/LanSocket.h"
#include "net/NetLobby.h"
#include "net/NetMessages.h"
#include "net/RoomConnector.h"
#include "screens/ScreenLayout.h"
#include "session/LadderReporter.h"
#include "shell/GameState.h"
#include "shell/Platform.h"
#include "shell/Screens.h"
#include "shell/TextOut.h"

#include <allegro.h>

#include <memory>

namespace {

class NetworkLobbyPainter : public Screen, private LobbyNetwork {
  public:
    NetworkLobbyPainter(GameState& game, const NetworkStart& start)
        : game_(game), startUs_(game.platform().nowMicroseconds()),
          lobby_(withMeetingService(start, game), *this, lan_, game.players().greenName(),
                 game.players().redName()) {}

    bool open(const ScreenKeys& keys) override {
        act(lobby_.open(keys, game_.platform().typedKeys()));
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        const NetLobby::Pass pass = lobby_.pass(keys, game_.platform().typedKeys(), now());
        if (pass.leave)
            return ScreenStep::close();
        if (pass.playMatch && link_) {
            showMessages(pass);
            matchOpen_ = true;
            return ScreenStep::open(networkMatchScreen(game_, *link_, startUs_, watchedBy()));
        }
        if (pass.online) {
            matchOpen_ = true; // the keys count afresh after it, as after a match
            return ScreenStep::open(onlineScreen(game_));
        }
        act(pass);
        return ScreenStep::stay();
    }

    // After the match: the keys count afresh; after a message band: drawn again.
    void resumed(const ScreenKeys&) override {
        if (matchOpen_)
            lobby_.returned(game_.platform().typedKeys());
        matchOpen_ = false;
        draw();
    }

    void close() override { lobby_.close(); }
    ScreenWait wait() const override { return ScreenWait::milliseconds(5); }

  private:
    // The meeting service is the player's setting (settings.cfg).
    static NetworkStart withMeetingService(NetworkStart start, GameState& game) {
        start.meetingService = game.settings().get().meetingService;
        return start;
    }

    void showMessages(const NetLobby::Pass& pass) {
        for (const std::string& text : pass.messages)
            game_.canvas().showMessage(text);
    }

    void act(const NetLobby::Pass& pass) {
        showMessages(pass);
        if (pass.draw)
            draw();
    }

    void draw() {
        const Palette& c = game_.palette();
        auto colour = [&](LobbyInk ink) {
            switch (ink) {
            case LobbyInk::White:
                return c.white;
            case LobbyInk::Yellow:
                return c.yellow;
            case LobbyInk::Red:
                return c.lightRed;
            case LobbyInk::Green:
                return c.green;
            case LobbyInk::Black:
                break;
            }
            return c.lightGrey; // the plain lines
        };
        const LobbyView& view = lobby_.view();
        Canvas& canvas = game_.canvas();
        BITMAP* target = canvas.bitmap();
        using L = NetworkLayout;
        int rows = 0;
        for (const LobbyLine& line : view.lines)
            rows += line.large ? L::LARGE : 1;
        game_.drawBackdrop();
        canvas.box(L::box(rows), c.white, c.grey);
        canvas.write(L::title(rows), tr(L::TITLE), c.white, c.none);
        int y = L::firstY(rows);
        for (const LobbyLine& line : view.lines) {
            if (line.large) {
                // Written small with its outline, then stretched over the
                // target (the outline grows with the letters).
                const TextPlace place = L::largeLine(rows, y);
                const std::string text = fitToPlace(place, line.text);
                const int o = TEXT_OUTLINE;
                const int tw = textPixelWidth(text) + 2 * o;
                const int th = textPixelHeight() + 2 * o;
                BITMAP* small = create_bitmap(tw, th);
                if (small) {
                    clear_to_color(small, bitmap_mask_color(small));
                    writeText(small, text, o, o, colour(line.ink), -1);
                    stretch_sprite(target, small,
                                   place.x - (tw - 2 * o) * L::LARGE / 2 - o * L::LARGE,
                                   place.y - o * L::LARGE, tw * L::LARGE, th * L::LARGE);
                    destroy_bitmap(small);
                }
                y += L::ROW_STEP * L::LARGE;
                continue;
            }
            canvas.write(L::line(rows, y), line.text, colour(line.ink), c.none);
            y += L::ROW_STEP;
        }
        canvas.footer(view.hint.c_str(), L::portHint(DEFAULT_NET_PORT).c_str());
        canvas.present();
    }

    // Milliseconds since the screen opened, the one clock of its link.
    std::uint64_t now() const {
        const std::uint64_t us = game_.platform().nowMicroseconds();
        return us > startUs_ ? (us - startUs_) / 1000u : 0;
    }

    // An internet duel this computer hosts may be watched through the ladder
    // (when one is set and the player allows it): a connection of its own,
    // signed with a key of the moment, and each match's start, final updates
    // and end fed under the room's code.
    void offerToSpectators() {
        const UserSettings& user = game_.settings().get();
        if (user.ladderServer.empty() || !user.watchable)
            return;
        LadderKey key;
        auto line = std::make_unique<LadderClient>();
        if (!makeLadderKey(key) || !line->begin(user.ladderServer, key)) {
            game_.log(LOG_ERROR, "network: spectators cannot watch through " + user.ladderServer +
                                     ": " + line->error());
            return;
        }
        feedLine_ = std::move(line);
        game_.log(LOG_MSG, "network: spectators may watch through " + user.ladderServer);
    }
    // The hooks of the next match: a fresh feed, once the ladder answered.
    NetMatchHooks* watchedBy() {
        feed_.reset();
        if (!feedLine_ || !feedLine_->ready() || !room_ || room_->code().empty())
            return nullptr;
        GameState& game = game_;
        feed_ = std::make_unique<LadderReporter>(*feedLine_, std::string(), true, true, [&game] {
            return static_cast<std::int64_t>(game.platform().nowMicroseconds() / 1000u);
        });
        feed_->roomOpened(room_->code());
        return feed_.get();
    }

    // --- LobbyNetwork
    void pump() override {
        if (room_ && !link_)
            meet();
        // Once the link runs over the room's path, the link's transport pumps
        // the room (the kept room of a relayed path, its renewals, a new path).
        if (link_)
            link_->pump(now());
        if (feedLine_)
            feedLine_->pump();
        if (leftRoom_) {
            leftRoom_->pump(now());
            if (leftRoom_->closed())
                leftRoom_.reset();
        }
    }
    // The meeting goes on; once a path is open the link starts over it.
    void meet() {
        room_->pump(now());
        if (room_->state() != RoomConnector::State::Connected)
            return;
        auto carried = std::make_unique<IceTransport>();
        if (!carried->open(room_.get(), roomHost_, now())) {
            roomError_ = carried->error();
            return;
        }
        game_.log(LOG_MSG, std::string("network: path ") + icePathText(room_->ice().path()) + " " +
                               room_->ice().pairText());
        transport_ = std::move(carried);
        link_ = std::make_unique<NetLink>();
        link_->setLogger(game_.logger());
        if (roomHost_) {
            link_->setArenaName(game_.arenas().currentName());
            link_->host(transport_.get(), roomName_, now());
        } else {
            link_->join(transport_.get(), roomName_, now());
        }
    }
    bool meetAt(const std::string& service, const std::string& code, const std::string& name,
                std::string& error) {
        room_ = std::make_unique<RoomConnector>();
        room_->setLogger(game_.logger());
        roomHost_ = code.empty();
        roomName_ = name;
        roomError_.clear();
        if (roomHost_ ? !room_->host(service, now()) : !room_->join(service, code, now())) {
            error = room_->message();
            game_.log(LOG_ERROR, "network: " + error);
            room_.reset();
            return false;
        }
        game_.log(LOG_MSG, "network: meeting at " + service);
        if (roomHost_)
            offerToSpectators();
        return true;
    }
    bool hostRoom(const std::string& service, const std::string& name,
                  std::string& error) override {
        return meetAt(service, std::string(), name, error);
    }
    bool joinRoom(const std::string& service, const std::string& code, const std::string& name,
                  std::string& error) override {
        return meetAt(service, code, name, error);
    }
    std::string roomCode() const override { return room_ ? room_->code() : std::string(); }
    std::string path() const override {
        if (!room_ || room_->state() != RoomConnector::State::Connected)
            return std::string();
        return icePathText(room_->ice().path());
    }
    bool host(int port, const std::string& name, std::string& error) override {
        auto enet = std::make_unique<EnetTransport>();
        if (!enet->listen(port)) {
            error = enet->error();
            return false;
        }
        transport_ = std::move(enet);
        link_ = std::make_unique<NetLink>();
        link_->setLogger(game_.logger());
        link_->setArenaName(game_.arenas().currentName());
        link_->host(transport_.get(), name, now());
        addresses_ = hostAddresses();
        game_.log(LOG_MSG, "network: hosting on port " + std::to_string(port));
        return true;
    }
    bool join(const std::string& address, int port, const std::string& name,
              std::string& error) override {
        auto enet = std::make_unique<EnetTransport>();
        if (!enet->connect(address, port)) {
            error = enet->error();
            return false;
        }
        transport_ = std::move(enet);
        link_ = std::make_unique<NetLink>();
        link_->setLogger(game_.logger());
        link_->join(transport_.get(), name, now());
        return true;
    }
    void stop() override {
        if (link_)
            link_->leave(now());
        feed_.reset();
        feedLine_.reset(); // the spectators' feed ends
        link_.reset();
        transport_.reset(); // the port closes
        if (room_) {
            // The room is left; the relay is given its allocations back
            // while the screen stays (at most a moment).
            room_->close(now());
            leftRoom_ = std::move(room_);
        }
    }
    NetLink::State state() const override {
        if (link_)
            return link_->state();
        if (!room_)
            return NetLink::State::Idle;
        if (room_->state() == RoomConnector::State::Failed || !roomError_.empty())
            return NetLink::State::Failed;
        return roomHost_ ? NetLink::State::Listening : NetLink::State::Connecting;
    }
    std::string message() const override {
        if (link_)
            return link_->message();
        if (!roomError_.empty())
            return roomError_;
        return room_ ? room_->message() : std::string();
    }
    std::string partnerName() const override {
        return link_ ? link_->partnerName() : std::string();
    }
    std::string arenaName() const override { return link_ ? link_->arenaName() : std::string(); }
    std::vector<std::string> addresses() const override { return addresses_; }
    bool startMatch() override {
        StartMessage offer;
        offer.constants = game_.stage().tuning();
        offer.arena = game_.stage().arena();
        offer.random = gameRandomState();
        offer.updateLimit = -1;
        return link_ && link_->startMatch(offer, now());
    }

    GameState& game_;
    std::uint64_t startUs_;
    bool matchOpen_ = false;
    std::unique_ptr<RoomConnector> room_;     // over the internet: the meeting, then the path
    std::unique_ptr<RoomConnector> leftRoom_; // the last one, closing
    bool roomHost_ = false;
    std::string roomName_;
    std::string roomError_;
    std::unique_ptr<NetTransport> transport_;
    std::unique_ptr<NetLink> link_;
    std::unique_ptr<LadderClient> feedLine_; // to the ladder, for spectators
    std::unique_ptr<LadderReporter> feed_;   // of the match being played
    std::vector<std::string> addresses_;
    LanSocket lan_; // before the lobby, which uses it
    // Declared last, so it is built after the members its calls back reach, and destroyed before
    // them.
    NetLobby lobby_;
};

} // namespace

std::unique_ptr<Screen> networkLobbyScreen(GameState& game, const NetworkStart& start) {
    return std::make_unique<NetworkLobbyPainter>(game, start);
}
