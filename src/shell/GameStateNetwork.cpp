// The network screen and the network match: hosting (this computer's
// addresses and the port, waiting for a guest), joining (an address typed as
// a name is), both games showing the arena and the two names, the host
// starting each match, and the match itself with one player on each
// computer. The port is open only while this screen or its match is up.
#include "control/BoundKeyboard.h"
#include "control/Pad.h"
#include "control/PlayerSource.h"
#include "core/FieldEdit.h"
#include "core/Random.h"
#include "match/MatchResult.h"
#include "match/MatchRun.h"
#include "match/StateHash.h"
#include "net/EnetTransport.h"
#include "net/HostAddresses.h"
#include "net/NetLink.h"
#include "replay/ReplayRecorder.h"
#include "session/MatchSession.h"
#include "session/NetworkMatch.h"
#include "session/Pacing.h"
#include "shell/AllegroKeys.h"
#include "shell/AllegroPads.h"
#include "shell/GameState.h"
#include "shell/GameStateMatch.h"
#include "shell/GameStateRender.h"

#include <allegro.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::uint64_t millisecondsSince(Clock::time_point start) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

std::uint64_t microsecondsSince(Clock::time_point start) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

constexpr int ADDRESS_WIDTH = 40;

struct Line {
    std::string text;
    int colour;
};

std::string orDefault(const std::string& name, const char* fallback) {
    return name.empty() ? std::string(fallback) : name;
}

// One player on each computer: the link's rollback session steps the
// updates with this computer's player (either key set, either pad) and the
// other computer's as control sources, at the network's pace. ESC released
// leaves the match.
class NetworkMatch : public MatchKind {
  public:
    NetworkMatch(GameState& game, NetLink& link, Clock::time_point start)
        : game_(game), link_(link), start_(start), keyboard_(game.controls),
          greenPad_(game.controls), redPad_(game.controls), player_(keyboard_, greenPad_, redPad_),
          pacer_(link.match().constants.logicUpdatesPerSecond, 0) {}
    bool timed() const override { return false; }
    bool left() const { return left_; }

    Next pass(MatchSession&) override {
        if (left_ || link_.state() != NetLink::State::Playing)
            return Next::Stop;
        link_.pump(millisecondsSince(start_));
        if (link_.state() != NetLink::State::Playing)
            return Next::Stop;
        if (!pacer_.due(microsecondsSince(start_)))
            return Next::Nap;
        if (link_.wantsLocalControls()) {
            sampleKeyState(keys_);
            keyboard_.sample(keys_);
            samplePads(pads_, game_.padCount);
            greenPad_.sample(pads_[0]);
            redPad_.sample(pads_[1]);
        }
        Next next = Next::Nap;
        if (link_.step(player_, millisecondsSince(start_))) {
            pacer_.ran(microsecondsSince(start_), link_.pacingMs(pacer_.periodMs()));
            next = Next::Draw;
        }
        left_ = keyboard_.released(KEYCODE_ESC); // after this pass's frame
        return next;
    }

  private:
    GameState& game_;
    NetLink& link_;
    Clock::time_point start_;
    KeyState keys_;
    BoundKeyboard keyboard_;
    PadSnapshot pads_[2];
    PadReader greenPad_;
    PadReader redPad_;
    LonePlayerSource player_;
    NetPacer pacer_;
    bool left_ = false;
};

} // namespace

void GameState::playNetworkMatch(NetLink& link) {
    const Clock::time_point start = Clock::now();
    auto now = [&] { return millisecondsSince(start); };

    // The host's match: its arena, the tuning values a match reads and its
    // generator. This computer keeps its screen and stereo settings; its
    // files are not changed.
    MatchSide local;
    local.name = link.isHost() ? greenPlayerName : redPlayerName;
    MatchPlan plan = networkMatchPlan(link, constants, local, link.arenaName());
    const MatchPlan own = matchPlan(constants, arena, std::string());
    plan.screenWidth = own.screenWidth;
    plan.screenHeight = own.screenHeight;
    plan.date = own.date;
    MatchSession session(world, plan);
    FinalUpdateRecorder finalUpdates(session, link.session());
    const MatchStartCheck check = session.start();
    if (!check.shots ||
        !link.beginMatch(session.world(), session.run(),
                         networkInputDelay(link.roundTripMs(), false), &finalUpdates, now())) {
        log(LOG_ERROR, "network match could not start: " + link.message());
        link.leave(now());
    }

    NetworkMatch network(*this, link, start);
    playMatch(session, network);
    // The replay holds the final updates: all of a match played out, and on a
    // disagreement or a lost connection those both games agreed on, kept for
    // the bug report.
    if (!closeMatch(session, link.state() == NetLink::State::MatchOver)) {
        if (network.left() || quitFlag)
            link.leave(now());
        else
            showMessage(link.message());
    }
    switchArena(0);
}

void GameState::networkGame(const NetworkStart& begin) {
    enum class Screen { Choose, Hosting, JoinEntry, Joined };
    const Clock::time_point start = Clock::now();
    auto now = [&] { return millisecondsSince(start); };
    const int port = begin.port > 0 ? begin.port : DEFAULT_NET_PORT;
    Screen screen = begin.mode == NetworkStart::Host   ? Screen::Hosting
                    : begin.mode == NetworkStart::Join ? Screen::JoinEntry
                                                       : Screen::Choose;
    int choice = 0;
    std::string field(ADDRESS_WIDTH, ' ');
    int cursor = 0;
    for (char c : begin.address)
        editField(field, cursor, static_cast<unsigned char>(c));
    std::unique_ptr<EnetTransport> transport;
    std::unique_ptr<NetLink> link;
    std::string note;
    std::vector<std::string> addresses;

    auto stop = [&] {
        if (link)
            link->leave(now());
        link.reset();
        transport.reset(); // the port closes
    };
    auto host = [&] {
        stop();
        transport = std::make_unique<EnetTransport>();
        if (!transport->listen(port)) {
            note = transport->error();
            transport.reset();
            return false;
        }
        link = std::make_unique<NetLink>();
        link->setLogger(logger.get());
        link->setArenaName(currentArena >= 0 && currentArena < static_cast<int>(arenaNames.size())
                               ? arenaNames[currentArena]
                               : std::string());
        link->host(transport.get(), orDefault(greenPlayerName, "Green"), now());
        addresses = hostAddresses();
        log(LOG_MSG, "network: hosting on port " + std::to_string(port));
        return true;
    };
    auto join = [&] {
        std::string address;
        int joinPort = 0;
        if (!splitAddress(fieldText(field), port, address, joinPort)) {
            note = "type the host's address, with :PORT if it is not " + std::to_string(port);
            return;
        }
        stop();
        transport = std::make_unique<EnetTransport>();
        if (!transport->connect(address, joinPort)) {
            note = transport->error();
            transport.reset();
            return;
        }
        link = std::make_unique<NetLink>();
        link->setLogger(logger.get());
        link->join(transport.get(), orDefault(redPlayerName, "Red"), now());
        note = "connecting to " + address + ":" + std::to_string(joinPort) + " ...";
        screen = Screen::Joined;
    };

    if (screen == Screen::Hosting && !host()) {
        showMessage(note);
        screen = Screen::Choose;
    }
    if (screen == Screen::JoinEntry && !begin.address.empty())
        join();
    clear_keybuf();

    KeyEdges keys;
    keys.sample(sampleScreenKeys());
    std::string drawn;
    while (!quitFlag) {
        keys.sample(sampleScreenKeys());
        const bool escReleased = keys.released(&ScreenKeys::esc);
        const bool enterReleased = keys.released(&ScreenKeys::enter);
        const bool upPressed = keys.pressed(&ScreenKeys::up);
        const bool downPressed = keys.pressed(&ScreenKeys::down);
        if (link)
            link->pump(now());

        if (screen == Screen::Choose) {
            if (upPressed || downPressed)
                choice = 1 - choice;
            if (enterReleased) {
                note.clear();
                if (choice == 0) {
                    if (host())
                        screen = Screen::Hosting;
                    else
                        showMessage(note);
                } else {
                    screen = Screen::JoinEntry;
                    clear_keybuf();
                }
            } else if (escReleased) {
                break;
            }
        } else if (screen == Screen::JoinEntry) {
            while (keypressed()) {
                const int entry = readkey();
                const int scan = entry >> 8;
                if (scan == KEY_ENTER || scan == KEY_ESC || scan == KEY_UP || scan == KEY_DOWN)
                    continue; // acted on when released, below
                editField(field, cursor, entry);
            }
            if (enterReleased)
                join();
            else if (escReleased) {
                note.clear();
                screen = Screen::Choose;
            }
        } else {
            const NetLink::State state = link->state();
            if (state == NetLink::State::Failed) {
                showMessage(link->message());
                note = link->message();
                if (screen == Screen::Hosting) {
                    if (!host()) {
                        showMessage(note);
                        screen = Screen::Choose;
                    }
                } else {
                    stop();
                    screen = Screen::JoinEntry;
                    clear_keybuf();
                }
                keys.reset();
                keys.sample(sampleScreenKeys());
                drawn.clear();
                continue;
            }
            if (state == NetLink::State::Ready) {
                playNetworkMatch(*link);
                keys.reset();
                keys.sample(sampleScreenKeys());
                drawn.clear();
                clear_keybuf();
                continue;
            }
            if (screen == Screen::Hosting && enterReleased &&
                (state == NetLink::State::Lobby || state == NetLink::State::MatchOver)) {
                StartMessage offer;
                offer.constants = constants;
                offer.arena = arena;
                offer.random = gameRandomState();
                offer.updateLimit = -1;
                if (!link->startMatch(offer, now()))
                    showMessage(link->message());
            }
            if (escReleased) {
                stop();
                note.clear();
                screen = screen == Screen::Hosting ? Screen::Choose : Screen::JoinEntry;
                clear_keybuf();
            }
        }

        // What the screen says now.
        std::vector<Line> lines;
        std::string hint;
        auto add = [&](const std::string& text, int colour) { lines.push_back({text, colour}); };
        if (screen == Screen::Choose) {
            add("Host a game", choice == 0 ? colorYellow : colorBlack);
            add("Join a game", choice == 1 ? colorYellow : colorBlack);
            add("", colorBlack);
            add("(the other computer must reach this one's port " + std::to_string(port) + ")",
                colorBlack);
            hint = "(up and down choose, enter selects, esc goes back to the main menu)";
        } else if (screen == Screen::JoinEntry) {
            add("Join a game: the host's address (ADDRESS or ADDRESS:PORT)", colorBlack);
            add("[" + field + "]", colorWhite);
            std::string marker(static_cast<std::size_t>(cursor) + 1, ' ');
            marker.back() = '^';
            add(" " + marker + std::string(ADDRESS_WIDTH - cursor, ' '), colorYellow);
            if (!note.empty())
                add(note, colorRed);
            hint = "(type the address and press enter to connect, esc goes back)";
        } else {
            const NetLink::State state = link->state();
            const bool together = state == NetLink::State::Lobby ||
                                  state == NetLink::State::MatchOver ||
                                  state == NetLink::State::Starting;
            if (screen == Screen::Hosting) {
                std::string list;
                for (const std::string& a : addresses)
                    list += (list.empty() ? "" : ", ") + a;
                add("Hosting on port " + std::to_string(port), colorWhite);
                add("this computer: " + list, colorBlack);
            } else {
                add("Joined game", colorWhite);
            }
            if (together) {
                add("arena: " + link->arenaName(), colorBlack);
                const std::string host = screen == Screen::Hosting
                                             ? orDefault(greenPlayerName, "Green") + " (here)"
                                             : link->partnerName();
                const std::string guest = screen == Screen::Hosting
                                              ? link->partnerName()
                                              : orDefault(redPlayerName, "Red") + " (here)";
                add("green: " + host, colorGreen);
                add("red: " + guest, colorRed);
                add(screen == Screen::Hosting ? "press enter to start the match"
                                              : "waiting for the host to start the match",
                    colorYellow);
            } else if (screen == Screen::Hosting) {
                add("waiting for a guest to join ...", colorYellow);
                if (!link->message().empty())
                    add(link->message(), colorBlack);
            } else {
                add(note, colorYellow);
            }
            hint = screen == Screen::Hosting ? "(enter starts the match, esc stops hosting)"
                                             : "(esc leaves the game)";
        }
        std::string picture = std::to_string(static_cast<int>(screen)) + hint;
        for (const Line& l : lines)
            picture += "\n" + l.text + std::to_string(l.colour);
        if (picture != drawn) {
            drawn = picture;
            const int w = screenWidth();
            const int h = screenHeight();
            drawBackdrop();
            const int ry = 30 + 6 * static_cast<int>(lines.size());
            drawBox(w / 2, h / 2, 260, ry, colorWhite, colorGrey);
            textout_centre_ex(backbuffer, font, "--- Network Game ---", w / 2, h / 2 - ry + 4,
                              colorWhite, colorNone);
            int y = h / 2 - static_cast<int>(lines.size()) * 6 + 4;
            for (const Line& l : lines) {
                textout_centre_ex(backbuffer, font, l.text.c_str(), w / 2, y, l.colour, colorNone);
                y += 12;
            }
            const std::string portLine = "(the default port is " +
                                         std::to_string(DEFAULT_NET_PORT) +
                                         "; the host's port must be reachable)";
            drawFooter(hint.c_str(), portLine.c_str());
            presentBackbuffer();
        }
        rest(5);
    }
    stop();
}
