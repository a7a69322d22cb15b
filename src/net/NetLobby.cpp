// The network screen's decisions (see NetLobby.h).
#include "net/NetLobby.h"

#include "core/ShortenText.h"
#include "meet/MeetProtocol.h"
#include "net/EnetTransport.h" // splitAddress
#include "net/NetMessages.h"
#include "net/Protocol.h"

#include <utility>

namespace {
std::string orDefault(const std::string& name, const char* fallback) {
    return name.empty() ? std::string(fallback) : name;
}

// The choice's entries: hosting and joining at a direct address, then
// through the meeting service, then the Online screen (the ladder). (The
// screen's lines are made in the game's language; the network's own
// messages come in English and are shown translated.)
const char* const CHOICES[] = {N_("Host a match"), N_("Join a match"), N_("Host over the internet"),
                               N_("Join over the internet"),
                               N_("Online: quick match, live matches, the ladder")};
constexpr int CHOICE_COUNT = 5;
constexpr int ONLINE_CHOICE = 4;

// An arena's name in a game heard is cut to this many characters, so that
// the longest name, arena and address fit one line.
constexpr int LAN_ARENA_CHARS = 16;

// One game heard, as its line shows it: the host player's name, the arena
// and the address to join; a game of another version says which instead of
// the address.
std::string lanGameLine(const LanGame& g) {
    std::string where;
    if (g.joinable())
        where = g.addressText();
    else if (std::string(g.said.version) != GAME_VERSION)
        // Translators: a game heard on this network that runs another version ("1.0d").
        where = fillIn(tr("(version %s)"), {g.said.version});
    else
        // Translators: a game heard on this network that speaks another protocol (a number).
        where = fillIn(tr("(protocol %s)"), {std::to_string(g.said.protocol)});
    return std::string(g.said.name) + "  " + shortenText(g.said.arena, LAN_ARENA_CHARS) + "  " +
           where;
}
} // namespace

NetLobby::NetLobby(const NetworkStart& start, LobbyNetwork& network, LanChannel& lan,
                   std::string greenName, std::string redName)
    : network_(network), green_(orDefault(greenName, "Green")), red_(orDefault(redName, "Red")),
      joinAtOnce_(start.mode == NetworkStart::Join && !start.address.empty()),
      port_(start.port > 0 ? start.port : DEFAULT_NET_PORT),
      stage_(start.mode == NetworkStart::Host   ? Stage::Hosting
             : start.mode == NetworkStart::Join ? Stage::JoinEntry
                                                : Stage::Choose),
      service_(start.meetingService), field_(LOBBY_ADDRESS_WIDTH, ' '),
      spareField_(LOBBY_ADDRESS_WIDTH, ' '), lan_(lan) {
    for (char c : start.address)
        editField(field_, cursor_, static_cast<unsigned char>(c));
    onField_ = !start.address.empty();
}

void NetLobby::stop() {
    network_.stop();
}

bool NetLobby::host() {
    stop();
    guestCame_ = false;
    std::string error;
    if (internet_ ? !network_.hostRoom(service_, green_, error)
                  : !network_.host(port_, green_, error)) {
        note_ = shownNetMessage(error);
        return false;
    }
    return true;
}

void NetLobby::join() {
    std::string address;
    int joinPort = 0;
    if (!splitAddress(fieldText(field_), port_, address, joinPort)) {
        note_ = fillIn(tr("type the host's address, with :PORT if it is not %s"),
                       {std::to_string(port_)});
        return;
    }
    joinAt(address, joinPort);
}

void NetLobby::joinAt(const std::string& address, int joinPort) {
    stop();
    std::string error;
    if (!network_.join(address, joinPort, red_, error)) {
        note_ = shownNetMessage(error);
        return;
    }
    // Translators: the host's address and port.
    note_ = fillIn(tr("connecting to %1$s:%2$s ..."), {address, std::to_string(joinPort)});
    stage_ = Stage::Joined;
}

bool NetLobby::announcing() const {
    return stage_ == Stage::Hosting && !internet_ && network_.state() == NetLink::State::Listening;
}

int NetLobby::highlighted() const {
    const LanGames& games = lan_.games();
    if (!lanPage() || onField_ || games.size() == 0)
        return -1;
    const int chosen = gameChosen_ ? games.find(chosenAddress_, chosenPort_) : -1;
    return chosen >= 0 ? chosen : 0; // the first game heard until one is chosen
}

void NetLobby::highlight(int game) {
    gameChosen_ = game >= 0;
    if (gameChosen_) {
        chosenAddress_ = lan_.games()[game].address;
        chosenPort_ = lan_.games()[game].said.port;
    }
}

void NetLobby::moveHighlight(bool up, bool down) {
    const int h = highlighted();
    const int n = lan_.games().size();
    if (down && h < 0 && n > 0) {
        onField_ = false;
        highlight(0);
    } else if (down && h >= 0 && h + 1 < n) {
        highlight(h + 1);
    } else if (up && h == 0) {
        onField_ = true;
    } else if (up && h > 0) {
        highlight(h - 1);
    }
}

bool NetLobby::joinHighlighted(Pass& out) {
    const int h = highlighted();
    if (h < 0)
        return false;
    const LanGame& g = lan_.games()[h];
    if (!g.joinable()) {
        // (Its line says its version.)
        out.messages.push_back(
            // Translators: this game's version ("1.0e") and protocol (a number).
            fillIn(tr("that game cannot be joined: both games need version %1$s (protocol %2$s)"),
                   {GAME_VERSION, std::to_string(NET_PROTOCOL_VERSION)}));
        return true;
    }
    joinAt(g.hostText(), g.said.port);
    return true;
}

void NetLobby::joinRoom() {
    const std::string typed = fieldText(field_);
    char code[MEET_CODE_LENGTH + 1];
    if (!meetParseCode(typed.c_str(), code)) {
        note_ = tr("type the room code shown on the host's screen, like K7M-XQ4-PA2");
        return;
    }
    stop();
    std::string error;
    if (!network_.joinRoom(service_, typed, red_, error)) {
        note_ = shownNetMessage(error);
        return;
    }
    char shown[MEET_CODE_LENGTH + 3];
    meetDisplayCode(code, shown);
    note_ = fillIn(tr("meeting the host of room %s ..."), {shown});
    stage_ = Stage::Joined;
}

void NetLobby::useField(bool internet) {
    // The address and the room code keep a field each.
    if (internet != fieldIsCode_) {
        // Text and cursor must change places together, or the cursor would belong to the other
        // text. field_ is thus the one being edited, and an address typed earlier waits in
        // spareField_ while a room code is entered.
        std::swap(field_, spareField_);
        std::swap(cursor_, spareCursor_);
        fieldIsCode_ = internet;
    }
}

bool NetLobby::choose(Pass& out, KeyBuffer& typed) {
    if (choice_ == ONLINE_CHOICE) {
        out.online = true;
        fresh_ = true;
        drawn_ = false;
        return true;
    }
    internet_ = choice_ >= 2;
    if (internet_ && service_.empty()) {
        out.messages.push_back(
            tr("no meeting service is set: put net.meetingService = HOST[:PORT] in settings.cfg"));
        return false;
    }
    if (choice_ % 2 == 0) {
        if (!host()) {
            out.messages.push_back(note_);
            return false;
        }
        stage_ = Stage::Hosting;
    } else {
        useField(internet_);
        stage_ = Stage::JoinEntry;
        onField_ = !fieldText(field_).empty();
        typed.clear();
    }
    return true;
}

// Carries out what the constructor picked. Hosting that fails falls back to the choice with a
// message; joining that fails stays at the field, with the reason in note_. It never asks for
// drawing: the first pass() does, as drawn_ is still false.
NetLobby::Pass NetLobby::open(const ScreenKeys& keys, KeyBuffer& typed) {
    Pass out;
    if (stage_ == Stage::Hosting && !host()) {
        out.messages.push_back(note_);
        stage_ = Stage::Choose;
    }
    if (stage_ == Stage::JoinEntry && joinAtOnce_)
        join();
    typed.clear();
    keys_.reset();
    keys_.sample(keys);
    return out;
}

// The stage is kept, so the player comes back to the same lobby. Clearing drawn_ makes finish()
// draw even when the view equals the one from before the match.
void NetLobby::returned(KeyBuffer& typed) {
    fresh_ = true;
    drawn_ = false;
    typed.clear();
}

void NetLobby::close() {
    lan_.quiet();
    stop();
}

NetLobby::Pass NetLobby::pass(const ScreenKeys& keys, KeyBuffer& typed, std::uint64_t nowMs) {
    Pass out;
    if (fresh_) {
        keys_.reset();
        keys_.sample(keys);
        fresh_ = false;
    }
    keys_.sample(keys);
    const bool escReleased = keys_.released(&ScreenKeys::esc);
    const bool enterReleased = keys_.released(&ScreenKeys::enter);
    const bool upPressed = keys_.pressed(&ScreenKeys::up);
    const bool downPressed = keys_.pressed(&ScreenKeys::down);
    nowMs_ = nowMs;
    network_.pump();

    if (stage_ == Stage::Choose) {
        if (downPressed)
            choice_ = (choice_ + 1) % CHOICE_COUNT;
        else if (upPressed)
            choice_ = (choice_ + CHOICE_COUNT - 1) % CHOICE_COUNT;
        if (enterReleased) {
            note_.clear();
            choose(out, typed);
        } else if (escReleased) {
            out.leave = true; // close() stops the network
            return out;
        }
    } else if (stage_ == Stage::JoinEntry) {
        while (typed.keyWaiting()) {
            const int entry = typed.readKey();
            const int scan = entry >> 8;
            if (scan == ENTRY_SCAN_ENTER || scan == ENTRY_SCAN_ESC || scan == ENTRY_SCAN_UP ||
                scan == ENTRY_SCAN_DOWN)
                continue; // acted on when released, below
            editField(field_, cursor_, entry);
            onField_ = true; // typing goes to the field
        }
        if (lanPage())
            moveHighlight(upPressed, downPressed);
        if (enterReleased) {
            if (internet_)
                joinRoom();
            else if (!joinHighlighted(out))
                join();
        } else if (escReleased) {
            note_.clear();
            stage_ = Stage::Choose;
        }
    } else {
        const NetLink::State state = network_.state();
        if (state == NetLink::State::Idle) {
            // This computer left the match: the connection is over, with no
            // fault to tell. A host listens for a guest again; a guest is back
            // at the address, to join again or go back.
            if (stage_ == Stage::Hosting) {
                if (!host()) {
                    out.messages.push_back(note_);
                    stage_ = Stage::Choose;
                }
            } else {
                stop();
                note_ = tr("you left the match");
                stage_ = Stage::JoinEntry;
                typed.clear();
            }
            finish(out);
            return out;
        }
        if (state == NetLink::State::Failed) {
            const std::string why = shownNetMessage(network_.message());
            out.messages.push_back(why);
            note_ = why;
            if (stage_ == Stage::Hosting && internet_) {
                // A room takes one guest: the host chooses again.
                stop();
                stage_ = Stage::Choose;
            } else if (stage_ == Stage::Hosting) {
                if (!host()) {
                    out.messages.push_back(note_);
                    stage_ = Stage::Choose;
                }
            } else {
                stop();
                stage_ = Stage::JoinEntry;
                typed.clear();
            }
            // The message bands had the screen: the keys count afresh and the
            // screen is drawn whole on the next pass.
            fresh_ = true;
            drawn_ = false;
            return out;
        }
        if (stage_ == Stage::Hosting && internet_) {
            if (state == NetLink::State::Lobby || state == NetLink::State::MatchOver) {
                guestCame_ = true;
            } else if (guestCame_ && state == NetLink::State::Listening) {
                // The guest left, and its room takes no other: a new room
                // (a new code) for the next guest.
                out.messages.push_back(shownNetMessage(network_.message()));
                if (!host()) {
                    out.messages.push_back(note_);
                    stage_ = Stage::Choose;
                }
                fresh_ = true;
                drawn_ = false;
                return out;
            }
        }
        if (state == NetLink::State::Ready) {
            out.playMatch = true;
            return out;
        }
        if (stage_ == Stage::Hosting && enterReleased &&
            (state == NetLink::State::Lobby || state == NetLink::State::MatchOver)) {
            if (!network_.startMatch())
                out.messages.push_back(shownNetMessage(network_.message()));
        }
        if (escReleased) {
            stop();
            note_.clear();
            stage_ = stage_ == Stage::Hosting ? Stage::Choose : Stage::JoinEntry;
            typed.clear();
        }
    }
    finish(out);
    return out;
}

void NetLobby::finish(Pass& out) {
    // Announced while hosting at a direct address waits for a guest; the
    // games on this network heard while the join page shows (as the stage
    // is after this pass's keys).
    LanAnnouncement hostSays;
    const bool announce = announcing();
    if (announce)
        hostSays = lanAnnouncement(green_, network_.arenaName(), port_);
    lan_.update(nowMs_, announce ? &hostSays : nullptr, lanPage());
    highlight(highlighted());

    LobbyView now = makeView();
    // A message band stays over the screen until the screen changes.
    if (!drawn_ || !(now == view_)) {
        view_ = std::move(now);
        drawn_ = true;
        out.draw = true;
    }
}

LobbyView NetLobby::makeView() const {
    LobbyView v;
    v.stage = static_cast<int>(stage_);
    auto add = [&](const std::string& text, LobbyInk ink) { v.lines.push_back({text, ink}); };
    if (stage_ == Stage::Choose) {
        for (int i = 0; i < CHOICE_COUNT; ++i)
            add(tr(CHOICES[i]), choice_ == i ? LobbyInk::Yellow : LobbyInk::Black);
        add("", LobbyInk::Black);
        add(fillIn(tr("(the other computer must reach this one's port %s)"),
                   {std::to_string(port_)}),
            LobbyInk::Black);
        // What a meeting service is, and where this game meets.
        add(tr("(a meeting service puts two games in touch across routers)"), LobbyInk::Black);
        add(service_.empty() ? tr("(none is set: give its address in Options, Meeting service)")
                             : fillIn(tr("(internet matches meet at %s)"), {service_}),
            LobbyInk::Black);
        v.hint = tr("(up/down choose, enter selects, esc goes back to the main menu)");
    } else if (stage_ == Stage::JoinEntry) {
        add(internet_ ? tr("Join over the internet: the room code on the host's screen")
                      : tr("Join a match: the host's address (ADDRESS or ADDRESS:PORT)"),
            LobbyInk::Black);
        add("[" + field_ + "]", LobbyInk::White);
        // The marker under the cursor while the field is highlighted.
        const int h = highlighted();
        std::string marker(static_cast<std::size_t>(cursor_) + 1, ' ');
        marker.back() = '^';
        add(h >= 0 ? std::string()
                   : " " + marker +
                         std::string(static_cast<std::size_t>(LOBBY_ADDRESS_WIDTH - cursor_), ' '),
            LobbyInk::Yellow);
        if (!note_.empty())
            add(note_, LobbyInk::Red);
        v.hint = internet_ ? tr("(type the code and press enter to join, esc goes back)")
                           : tr("(type the address and press enter to connect, esc goes back)");
        if (lanPage()) {
            const LanGames& games = lan_.games();
            add("", LobbyInk::Black);
            add(tr("Games on this network (name, arena, address):"), LobbyInk::Black);
            if (!lan_.listenError().empty())
                // Translators: the reason is the system's (a port in use).
                add(fillIn(tr("(they cannot be heard: %s)"), {shownNetMessage(lan_.listenError())}),
                    LobbyInk::Red);
            else if (games.size() == 0)
                add(tr("(none heard yet; a game hosted on this network shows here)"),
                    LobbyInk::Black);
            for (int i = 0; i < games.size(); ++i)
                // (A game of another version says so in place of its address.)
                add(lanGameLine(games[i]), i == h ? LobbyInk::Yellow : LobbyInk::Black);
            if (games.size() > 0)
                v.hint = tr("(up/down choose a game or the address, enter joins, esc goes back)");
        }
    } else {
        const NetLink::State state = network_.state();
        const bool together = state == NetLink::State::Lobby ||
                              state == NetLink::State::MatchOver ||
                              state == NetLink::State::Starting;
        const bool hosting = stage_ == Stage::Hosting;
        if (hosting && internet_) {
            add(tr("Hosting over the internet"), LobbyInk::White);
        } else if (hosting) {
            std::string list;
            for (const std::string& a : network_.addresses())
                list += (list.empty() ? "" : ", ") + a;
            add(fillIn(tr("Hosting on port %s"), {std::to_string(port_)}), LobbyInk::White);
            // Translators: this computer's addresses, separated by commas.
            add(fillIn(tr("this computer: %s"), {list}), LobbyInk::Black);
        } else {
            add(tr("Joined the match"), LobbyInk::White);
        }
        if (together) {
            // Translators: the battle arena's file name.
            add(fillIn(tr("arena: %s"), {network_.arenaName()}), LobbyInk::Black);
            // Translators: a player's name, on the computer it plays at.
            const char* here = tr("%s (here)");
            const std::string hostName = hosting ? fillIn(here, {green_}) : network_.partnerName();
            const std::string guestName = hosting ? network_.partnerName() : fillIn(here, {red_});
            add(fillIn(tr("green: %s"), {hostName}), LobbyInk::Green);
            add(fillIn(tr("red: %s"), {guestName}), LobbyInk::Red);
            if (!network_.path().empty())
                // Translators: the path is "direct" or "relayed".
                add(fillIn(tr("path through the routers: %s"), {tr(network_.path().c_str())}),
                    LobbyInk::Black);
            add(hosting ? tr("press enter to start the match")
                        : tr("waiting for the host to start the match"),
                LobbyInk::Yellow);
        } else if (hosting && internet_ && network_.roomCode().empty()) {
            add(fillIn(tr("asking %s for a room ..."), {service_}), LobbyInk::Yellow);
        } else if (hosting && internet_) {
            add(tr("the room code, for the other player to type:"), LobbyInk::Black);
            v.lines.push_back({network_.roomCode(), LobbyInk::Yellow, true});
            add(tr("waiting for a guest to join ..."), LobbyInk::Yellow);
        } else if (hosting) {
            add(tr("waiting for a guest to join ..."), LobbyInk::Yellow);
            if (!network_.message().empty())
                add(shownNetMessage(network_.message()), LobbyInk::Black);
        } else {
            add(note_, LobbyInk::Yellow);
        }
        // ENTER starts a match only once a guest is here: the footer says so.
        v.hint = hosting && together ? tr("(enter starts the match, esc stops hosting)")
                 : hosting           ? tr("(waiting for a guest; esc stops hosting)")
                                     : tr("(esc leaves the host)");
    }
    return v;
}
