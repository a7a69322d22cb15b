// The network screen and the network match: hosting (this computer's
// addresses and the port, waiting for a guest), joining (an address typed as
// a name is), both games showing the arena and the two names, the host
// starting each match, and the match itself with one player on each
// computer. The port is open only while this screen or its match is up.
#include "control/BoundKeyboard.h"
#include "control/Pad.h"
#include "core/FieldEdit.h"
#include "core/Random.h"
#include "match/MatchResult.h"
#include "match/MatchRun.h"
#include "match/StateHash.h"
#include "net/EnetTransport.h"
#include "net/HostAddresses.h"
#include "net/NetLink.h"
#include "replay/ReplayRecorder.h"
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

constexpr int ADDRESS_WIDTH = 40;

struct Line {
    std::string text;
    int colour;
};

std::string orDefault(const std::string& name, const char* fallback) {
    return name.empty() ? std::string(fallback) : name;
}

// The players' names as counted: added to this computer's register when
// new (both before either is looked up: adding may move the records).
void addMissing(Scoreboard& board, const std::string& name) {
    if (!name.empty() && !board.findPlayer(name))
        board.addPlayer(name);
}

// Records a network match's updates once they are final: with the controls
// the session last simulated them with (the agreed ones) and the state hashed
// when that simulation ran.
class FinalUpdateRecorder : public SessionObserver {
  public:
    FinalUpdateRecorder(ReplayRecorder& recorder, const RollbackSession& session)
        : recorder_(recorder), session_(session) {}
    void simulated(std::int64_t update, const MatchWorld& world, const MatchRun& run) override {
        hashes_[update % ROLLBACK_WINDOW] = matchStateHash(world, run);
    }
    void finalized(std::int64_t update) override {
        UpdateControls used;
        used.tank[0] = session_.usedControls(update, 0);
        used.tank[1] = session_.usedControls(update, 1);
        last_ = hashes_[update % ROLLBACK_WINDOW];
        recorder_.record(used, last_);
    }
    // The state hash after the last final update.
    std::uint64_t lastHash() const { return last_; }

  private:
    ReplayRecorder& recorder_;
    const RollbackSession& session_;
    std::uint64_t hashes_[ROLLBACK_WINDOW] = {};
    std::uint64_t last_ = 0;
};

} // namespace

void GameState::playNetworkMatch(NetLink& link) {
    const Clock::time_point start = Clock::now();
    repaint.invalidate();
    auto now = [&] { return millisecondsSince(start); };
    const StartMessage& agreed = link.match();

    // The host's match: its arena, the tuning values a match reads and its
    // generator. This computer keeps its screen and stereo settings; its
    // files are not changed.
    const Constants own = constants;
    constants = agreed.constants;
    constants.preferFullscreen = own.preferFullscreen;
    constants.preferredColorDepth = own.preferredColorDepth;
    constants.reverseStereo = own.reverseStereo;
    arena = agreed.arena;
    setGameRandomState(agreed.random);
    const std::string ownGreen = greenPlayerName;
    const std::string ownRed = redPlayerName;
    if (link.isHost())
        redPlayerName = link.partnerName();
    else
        greenPlayerName = link.partnerName();

    world.screenWidth = screenWidth();
    world.screenHeight = screenHeight();
    world.resetTanks();
    MatchRun run;
    bool ok = world.createShots();
    world.createParticles();
    run.start(world);
    sound.matchStarted();
    // Recorded like a local match, the other computer's tank as its driver.
    ReplayRecorder recorder;
    const int noComputers[2] = {-1, -1};
    beginRecording(recorder, noComputers, 0);
    recorder.replay().arenaName = link.arenaName();
    ReplayDriver& remote = recorder.replay().players[link.isHost() ? 1 : 0].driver;
    remote.kind = DRIVER_REMOTE;
    remote.label = "network";
    FinalUpdateRecorder finalUpdates(recorder, link.session());
    const int delay = link.roundTripMs() > 60 ? 1 : 0;
    if (!ok || !link.beginMatch(world, run, delay, &finalUpdates, now())) {
        log(LOG_ERROR, "network match could not start: " + link.message());
        link.leave(now());
    }

    KeyState keys;
    BoundKeyboard keyboard(controls);
    PadSnapshot pads[2];
    PadReader greenPad(controls);
    PadReader redPad(controls);
    const std::uint64_t periodUs =
        1000000u / static_cast<std::uint64_t>(constants.logicUpdatesPerSecond);
    std::uint64_t due = 0;
    bool left = false;
    while (link.state() == NetLink::State::Playing && !quitFlag) {
        link.pump(now());
        if (link.state() != NetLink::State::Playing)
            break;
        const std::uint64_t us = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
        if (us < due) {
            rest(1);
            continue;
        }
        // Either key set (from controls.cfg) and either pad drive this
        // computer's tank.
        if (link.wantsLocalControls()) {
            sampleKeyState(keys);
            keyboard.sample(keys);
            samplePads(pads, padCount);
            greenPad.sample(pads[0]);
            redPad.sample(pads[1]);
        }
        const TankControls mine =
            mergeControls(mergeControls(keyboard.controls(0), keyboard.controls(1)),
                          mergeControls(greenPad.controls(), redPad.controls()));
        if (link.step(mine, now())) {
            due += periodUs +
                   static_cast<std::uint64_t>(link.pacingMs(static_cast<int>(periodUs / 1000))) *
                       1000u;
            if (us > due + periodUs)
                due = us;
            drawMatchFrame(run.matchOver, run.timeUp, run.winner);
        } else {
            rest(1);
        }
        if (keyboard.released(KEYCODE_ESC)) {
            left = true;
            break;
        }
    }

    if (soundEnabled())
        sound.stopAll();
    const MatchResult result = matchResult(run, world);
    // The replay holds the final updates: all of a match played out, and on a
    // disagreement or a lost connection those both games agreed on, kept for
    // the bug report.
    if (recorder.replay().updates > 0) {
        const bool played = link.state() == NetLink::State::MatchOver;
        recorder.finish(finalUpdates.lastHash(), played ? result : MatchResult(),
                        quitFlag                                     ? ENDING_QUIT
                        : played && run.matchOver && run.runOut <= 0 ? ENDING_DECIDED
                                                                     : ENDING_STOPPED);
        saveRecording(recorder.replay());
    }
    if (link.state() == NetLink::State::MatchOver && result.over) {
        addMissing(scoreboard, greenPlayerName);
        addMissing(scoreboard, redPlayerName);
        countMatch(scoreboard.findPlayer(greenPlayerName), scoreboard.findPlayer(redPlayerName),
                   result.winner, result.flawless);
        saveScoreboard();
    } else if (left || quitFlag) {
        link.leave(now());
    } else {
        showMessage(link.message());
    }
    constants = own;
    greenPlayerName = ownGreen;
    redPlayerName = ownRed;
    world.destroyStores();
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
