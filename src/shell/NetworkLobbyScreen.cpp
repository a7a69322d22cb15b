// The network screen: NetLobby decides; here are the network it talks to
// (ENet and a NetLink, open only while the screen or its match is up), the
// match it starts (GameState::playNetworkMatch) and its drawing.
#include "core/Random.h"
#include "net/EnetTransport.h"
#include "net/HostAddresses.h"
#include "net/NetLobby.h"
#include "shell/AllegroKeys.h"
#include "shell/GameState.h"
#include "shell/Screens.h"

#include <allegro.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

class NetworkLobbyScreen : public Screen, private LobbyNetwork {
  public:
    NetworkLobbyScreen(GameState& game, const NetworkStart& start)
        : game_(game), start_(Clock::now()),
          lobby_(start, *this, game.greenPlayerName, game.redPlayerName) {}

    bool open(const ScreenKeys& keys) override {
        act(lobby_.open(keys, typedKeys()));
        return true;
    }

    ScreenStep pass(const ScreenKeys& keys) override {
        const NetLobby::Pass pass = lobby_.pass(keys, typedKeys());
        if (pass.leave)
            return ScreenStep::close();
        act(pass);
        return ScreenStep::stay();
    }

    void close() override { lobby_.close(); }
    int restMilliseconds() const override { return 5; }

  private:
    void act(const NetLobby::Pass& pass) {
        for (const std::string& text : pass.messages)
            game_.canvas().showMessage(text);
        if (pass.playMatch && link_) {
            game_.playNetworkMatch(*link_);
            lobby_.returned(typedKeys());
            return;
        }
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
                return c.red;
            case LobbyInk::Green:
                return c.green;
            case LobbyInk::Black:
                break;
            }
            return c.black;
        };
        const LobbyView& view = lobby_.view();
        Canvas& canvas = game_.canvas();
        BITMAP* target = canvas.bitmap();
        const int w = Canvas::WIDTH;
        const int h = Canvas::HEIGHT;
        const int count = static_cast<int>(view.lines.size());
        game_.drawBackdrop();
        const int ry = 30 + 6 * count;
        canvas.box(w / 2, h / 2, 260, ry, c.white, c.grey);
        textout_centre_ex(target, font, "--- Network Game ---", w / 2, h / 2 - ry + 4, c.white,
                          c.none);
        int y = h / 2 - count * 6 + 4;
        for (const LobbyLine& line : view.lines) {
            textout_centre_ex(target, font, line.text.c_str(), w / 2, y, colour(line.ink), c.none);
            y += 12;
        }
        const std::string portLine = "(the default port is " + std::to_string(DEFAULT_NET_PORT) +
                                     "; the host's port must be reachable)";
        canvas.footer(view.hint.c_str(), portLine.c_str());
        canvas.present();
    }

    std::uint64_t now() const {
        return static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
    }

    // --- LobbyNetwork
    void pump() override {
        if (link_)
            link_->pump(now());
    }
    bool host(int port, const std::string& name, std::string& error) override {
        transport_ = std::make_unique<EnetTransport>();
        if (!transport_->listen(port)) {
            error = transport_->error();
            transport_.reset();
            return false;
        }
        link_ = std::make_unique<NetLink>();
        link_->setLogger(game_.logger.get());
        link_->setArenaName(game_.arenas().currentName());
        link_->host(transport_.get(), name, now());
        addresses_ = hostAddresses();
        game_.log(LOG_MSG, "network: hosting on port " + std::to_string(port));
        return true;
    }
    bool join(const std::string& address, int port, const std::string& name,
              std::string& error) override {
        transport_ = std::make_unique<EnetTransport>();
        if (!transport_->connect(address, port)) {
            error = transport_->error();
            transport_.reset();
            return false;
        }
        link_ = std::make_unique<NetLink>();
        link_->setLogger(game_.logger.get());
        link_->join(transport_.get(), name, now());
        return true;
    }
    void stop() override {
        if (link_)
            link_->leave(now());
        link_.reset();
        transport_.reset(); // the port closes
    }
    NetLink::State state() const override { return link_ ? link_->state() : NetLink::State::Idle; }
    std::string message() const override { return link_ ? link_->message() : std::string(); }
    std::string partnerName() const override {
        return link_ ? link_->partnerName() : std::string();
    }
    std::string arenaName() const override { return link_ ? link_->arenaName() : std::string(); }
    std::vector<std::string> addresses() const override { return addresses_; }
    bool startMatch() override {
        StartMessage offer;
        offer.constants = game_.constants;
        offer.arena = game_.arena;
        offer.random = gameRandomState();
        offer.updateLimit = -1;
        return link_ && link_->startMatch(offer, now());
    }

    GameState& game_;
    Clock::time_point start_;
    std::unique_ptr<EnetTransport> transport_;
    std::unique_ptr<NetLink> link_;
    std::vector<std::string> addresses_;
    NetLobby lobby_;
};

} // namespace

std::unique_ptr<Screen> networkLobbyScreen(GameState& game, const NetworkStart& start) {
    return std::make_unique<NetworkLobbyScreen>(game, start);
}
