// Every line every screen writes, measured against its box at 1x: the fixed
// texts, and the variable ones at their longest (the longest name, numbers
// at their widest, every state of the network screen). Text with no bound
// (a file name, an arena's name, an address list) is written shortened with
// a mark; those lines are measured as drawn. Two places write text as it
// is: the message band (a message from the system wider than the picture is
// cut at both edges) and the manual (a line someone wrote longer runs on to
// the screen's edge); the game's own messages and manual lines are measured.
// The table is measured in every language the game ships, from the game's
// own catalogues and manuals: a translation that does not fit is the
// translator's to shorten, never the screen's to cut.
#include "screens/ScreenLayout.h"

#include "LobbyTestSupport.h"
#include "OnlineTestSupport.h"
#include "control/Bindings.h"
#include "core/FieldEdit.h"
#include "core/Files.h"
#include "core/Language.h"
#include "core/TextGlyphs.h"
#include "core/Translate.h"
#include "manual/ManualText.h"
#include "match/Hud.h"
#include "menu/MainMenuLogic.h"
#include "menu/VersusComputer.h"
#include "net/Protocol.h"
#include "options/OptionsScreen.h"
#include "players/ChoosePlayers.h"
#include "players/ComputerPlayers.h"
#include "players/Scoreboard.h"
#include "players/ScoreboardStartup.h"
#include "players/ScoresTable.h"
#include "replay/ReplayBrowser.h"
#include "replay/ReplayLibrary.h"
#include "results/ResultsScreen.h"
#include "session/NetworkMatchPlay.h"
#include "session/Pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// One line a screen writes: where, and the longest text it can be. A line
// that is not whole has no bound and is drawn through fitToPlace.
struct Line {
    std::string screen;
    std::string what;
    TextPlace place;
    std::string text;
    bool whole = true;
};
using Lines = std::vector<Line>;

const std::string LONGEST_NAME(MAX_PLAYER_NAME, 'W');
// Longer than any box: what a file name or a system's error may be.
const std::string UNBOUNDED(300, 'u');
constexpr std::uint32_t WIDEST_COUNT = std::numeric_limits<std::uint32_t>::max();

void footer(Lines& out, const std::string& screen, const std::string& hint1,
            const std::string& hint2) {
    out.push_back({screen, "footer's first hint", FooterLayout::HINT1, hint1});
    out.push_back({screen, "footer's second hint", FooterLayout::HINT2, hint2});
}

void band(Lines& out, const std::string& screen, const std::string& what, const std::string& text) {
    out.push_back({screen, "message band: " + what, MessageBandLayout::TEXT, text});
}

void mainMenu(Lines& out) {
    using L = MainMenuLayout;
    const int n = MENU_ENTRY_COUNT;
    out.push_back({"main menu", "title", L::title(n), tr(L::TITLE)});
    for (int i = 0; i < n; ++i)
        out.push_back(
            {"main menu", "entry " + std::to_string(i), L::entry(n, i), tr(mainMenuEntries[i])});
    out.push_back({"main menu", "footer's first hint", FooterLayout::HINT1, tr(L::HINT1)});
    // The arena's name has no bound: the line is written shortened.
    out.push_back({"main menu", "the arena", FooterLayout::HINT2,
                   fillIn(tr(L::ARENA_LINE), {UNBOUNDED}), false});
    out.push_back({"main menu", "the built-in arena", FooterLayout::HINT2,
                   fillIn(tr(L::ARENA_LINE), {menuArenaName("!default", true)})});
    out.push_back(
        {"every screen", "credit line", FooterLayout::CREDIT, tr(FooterLayout::CREDIT_LINE)});
    band(out, "start-up", "a second copy", tr(MessageBandLayout::ALREADY_RUNNING));
    band(out, "start-up", "a settings file not saved",
         shownUnwrittenLine(unwrittenLine("./controls.cfg", "No space left on device")));
}

void versusComputer(Lines& out) {
    using L = VersusComputerLayout;
    const std::string s = "Versus Computer";
    out.push_back({s, "title", L::TITLE_PLACE, tr(VersusComputer::TITLE)});
    out.push_back({s, "player", L::PLAYER_PLACE, VersusComputer::playerLine(LONGEST_NAME)});
    for (int level = 0; level < COMPUTER_PLAYER_COUNT; ++level)
        out.push_back({s, "level " + std::to_string(level), L::level(level),
                       VersusComputer::levelLine(level)});
    footer(out, s, tr(VersusComputer::HINT_1), tr(VersusComputer::HINT_2));
    band(out, s, "saving failed", tr(VersusComputer::SAVE_FAILED));
}

void choosePlayers(Lines& out) {
    using L = ChoosePlayersLayout;
    const std::string s = "Choose Players";
    out.push_back({s, "title", L::TITLE_PLACE, tr(L::TITLE)});
    out.push_back({s, "register entry", L::ENTRY, tr(L::REGISTER)});
    out.push_back({s, "name field", L::ENTRY, std::string(MAX_PLAYER_NAME, 'W')});
    out.push_back({s, "name label", L::nameLabel(MAX_PLAYER_NAME, glyphCount(tr(L::NAME_LABEL))),
                   tr(L::NAME_LABEL)});
    for (int k = 0; k < CHOOSE_PLAYERS_ROWS; ++k)
        out.push_back({s, "row " + std::to_string(k), L::row(k), LONGEST_NAME});
    for (int level = 0; level < COMPUTER_PLAYER_COUNT; ++level)
        out.push_back({s, "computer's row", L::row(0), computerPlayerName(level)});
    footer(out, s, tr(L::HINT1), tr(L::HINT2));
    footer(out, s + " (typing a name)", tr(L::ENTRY_HINT1), tr(L::ENTRY_HINT2));
    // The question before a removal, over the list, for the longest name.
    Scoreboard board;
    for (const std::string& name : {std::string("Ann"), std::string("Bob"), LONGEST_NAME})
        board.addPlayer(name);
    std::vector<PlayerRecord*> list;
    std::string green = "Ann", red = "Bob", message;
    ChoosePlayersScreen screen(board, list, green, red, nullptr);
    EXPECT_TRUE(screen.enter(message)) << message;
    ScriptedTyping typing;
    auto tap = [&](bool ScreenKeys::*key) {
        ScreenKeys keys;
        keys.*key = true;
        screen.pass(keys, typing);
        screen.pass(ScreenKeys{}, typing);
    };
    for (int i = 0; i < 10 && screen.highlightedName() != LONGEST_NAME; ++i)
        tap(&ScreenKeys::down);
    EXPECT_EQ(screen.highlightedName(), LONGEST_NAME);
    typing.scan(ENTRY_SCAN_DEL);
    tap(&ScreenKeys::del);
    EXPECT_TRUE(screen.confirmingRemoval());
    band(out, s, "removal question", screen.removalQuestion());
    // What the players are told at start-up when the players file was kept
    // aside (the game's file is always "players.fvs").
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("screens-text-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "players.fvs").string();
    std::ofstream(file) << "1 0 1 " << std::string(MAX_PLAYER_NAME + 1, 'W') << "\n";
    Scoreboard started;
    std::string notice;
    startScoreboard(started, nullptr, file, list, green, red, &notice);
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(notice.empty());
    band(out, "start-up", "players file kept aside", notice);
    for (const char* message : {CHOOSE_NOTHING_TO_SELECT_MESSAGE, CHOOSE_KEEP_TWO_MESSAGE,
                                CHOOSE_DELETE_ERROR_MESSAGE, CHOOSE_ALREADY_EXISTS_MESSAGE,
                                SCOREBOARD_SAVE_ERROR_MESSAGE, SCOREBOARD_READ_ERROR_MESSAGE})
        band(out, s, "message", tr(message));
}

void scores(Lines& out) {
    using L = ScoresLayout;
    const std::string s = "Scores";
    out.push_back({s, "title", L::TITLE_PLACE, tr(L::TITLE)});
    out.push_back({s, "header", L::HEADER_PLACE, tr(L::HEADER)});
    PlayerRecord widest;
    widest.name = LONGEST_NAME;
    widest.gamesWon = widest.flawlessVictories = widest.gamesPlayed = WIDEST_COUNT;
    for (int k = 0; k < SCORES_ROWS; ++k)
        out.push_back({s, "row " + std::to_string(k), L::row(k), formatScoreRow(9999, widest)});
    footer(out, s, tr(L::HINT1), tr(L::HINT2));
}

// The manual's source in the language spoken (tools/assets/manual.<code>.txt),
// or the English one the viewer shows when there is none.
std::string manualSource() {
    const std::string assets = std::string(FERROVOX_SOURCE_DIR) + "/tools/assets/";
    const std::string own = assets + "manual." + spokenLanguage() + ".txt";
    return spokenLanguage() != ENGLISH && std::filesystem::exists(own) ? own
                                                                       : assets + "manual.txt";
}

void manual(Lines& out) {
    using L = ManualLayout;
    const std::string s = "manual";
    out.push_back({s, "title", L::TITLE_PLACE, tr(L::TITLE)});
    std::vector<std::string> lines;
    const std::string source = manualSource();
    EXPECT_EQ(readManual(source.c_str(), lines), ManualReadResult::Ok) << source;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.push_back({s, "line " + std::to_string(i + 1),
                       L::line(static_cast<int>(i) % MANUAL_PAGE_LINES), lines[i]});
    footer(out, s, tr(L::HINT1), tr(L::HINT2));
}

void replays(Lines& out) {
    using L = ReplaysLayout;
    const std::string s = "Replays";
    out.push_back({s, "title", L::TITLE_PLACE, tr(L::TITLE)});
    out.push_back({s, "empty list", L::EMPTY_PLACE, tr(L::EMPTY)});
    Replay longest;
    longest.date = "2026-12-14 21:30:05";
    longest.arenaName = UNBOUNDED + ".txt";
    longest.players[0].name = LONGEST_NAME;
    longest.players[1].name = LONGEST_NAME;
    longest.result.over = true;
    longest.result.timeUp = true;
    longest.result.winner = 0;
    longest.result.flawless = true;
    ReplayReadResult read;
    read.ok = true;
    for (int r = 0; r < REPLAY_LIST_ROWS; ++r) {
        out.push_back(
            {s, "row " + std::to_string(r), L::row(r), replayListLine("f.fvr", longest, read)});
        out.push_back({s, "unreadable file's row", L::row(r),
                       replayListLine(UNBOUNDED + ".fvr", longest, ReplayReadResult{})});
    }
    footer(out, s, tr(L::HINT1), tr(L::HINT2));

    // Watching: the status line at every speed, paused and at the end.
    ReplayPace pace;
    while (pace.slower()) {
    }
    char status[64];
    for (bool more = true; more; more = pace.faster()) {
        for (bool paused : {false, true}) {
            if (pace.paused() != paused)
                pace.togglePause();
            out.push_back({s, "status line", L::STATUS, pace.statusLine(false, status, 64)});
        }
    }
    out.push_back({s, "status line at the end", L::STATUS, pace.statusLine(true, status, 64)});
    out.push_back({s, "recorded result", MatchTextLayout::RESULT, replayResultText(longest)});
    Replay left;
    left.constants.logicUpdatesPerSecond = 1;
    left.updates = std::numeric_limits<std::int64_t>::max();
    out.push_back({s, "recording that was left", MatchTextLayout::RESULT, replayResultText(left)});
}

// Every view of the network screen: its lines, its hint and its messages.
void lobbyView(Lines& out, const std::string& stage, const NetLobby& lobby) {
    using L = NetworkLayout;
    const std::string s = "network (" + stage + ")";
    const LobbyView& view = lobby.view();
    int rows = 0;
    for (const LobbyLine& line : view.lines)
        rows += line.large ? L::LARGE : 1;
    out.push_back({s, "title", L::title(rows), tr(L::TITLE)});
    int y = L::firstY(rows);
    for (const LobbyLine& line : view.lines) {
        // Lines that carry text from outside the game (an address list, the
        // meeting service from settings.cfg, an arena's file name, the
        // path) may be shortened; every other line must be whole.
        const bool bounded = line.text.find(UNBOUNDED) == std::string::npos;
        out.push_back(
            {s, "line", line.large ? L::largeLine(rows, y) : L::line(rows, y), line.text, bounded});
        y += L::ROW_STEP * (line.large ? L::LARGE : 1);
    }
    footer(out, s, view.hint, L::portHint(DEFAULT_NET_PORT));
}

// The screen's own messages; one that carries a reason from the system is
// written whole, cut at the picture's edges when it is wider.
void lobbyMessages(Lines& out, const NetLobby::Pass& pass) {
    for (const std::string& m : pass.messages)
        if (m.find(UNBOUNDED) == std::string::npos)
            band(out, "network", "message", m);
}

void network(Lines& out) {
    // The addresses, the meeting service, the arena and the path are the
    // unbounded ones; names are as long as a name may be.
    auto longest = [](Lobby& l) {
        l.network.partner = LONGEST_NAME;
        l.network.error = UNBOUNDED;
        l.network.linkMessage = UNBOUNDED;
        l.network.pathFound = UNBOUNDED;
        l.network.arena = UNBOUNDED + ".txt";
        l.network.hostAddresses.assign(40, "192.0.2." + UNBOUNDED);
    };
    NetworkStart choose;
    Lobby plain(choose, LONGEST_NAME, LONGEST_NAME);
    plain.idle();
    lobbyView(out, "choosing, no meeting service", plain.lobby);
    lobbyMessages(out, plain.tap(&ScreenKeys::down)); // "Join a match"
    plain.tap(&ScreenKeys::down);
    lobbyMessages(out, plain.tap(&ScreenKeys::enter)); // no meeting service is set
    choose.meetingService = UNBOUNDED;
    {
        Lobby l(choose, LONGEST_NAME, LONGEST_NAME);
        longest(l);
        l.idle();
        lobbyView(out, "choosing", l.lobby);
        l.tap(&ScreenKeys::down);
        lobbyMessages(out, l.tap(&ScreenKeys::enter));
        lobbyView(out, "typing the address", l.lobby);
        // The longest address the field takes, with a port at its widest.
        l.typing.type(std::string(LOBBY_ADDRESS_WIDTH - 6, 'W') + ":65535");
        l.idle();
        lobbyView(out, "address typed", l.lobby);
        lobbyMessages(out, l.tap(&ScreenKeys::enter));
        EXPECT_EQ(l.lobby.stage(), NetLobby::Stage::Joined);
        lobbyView(out, "connecting", l.lobby);
        l.network.linkState = NetLink::State::Lobby;
        lobbyMessages(out, l.idle());
        lobbyView(out, "joined", l.lobby);
        l.network.linkState = NetLink::State::Failed;
        lobbyMessages(out, l.idle());
        lobbyView(out, "after a failure", l.lobby);
    }
    for (int entry : {0, 2, 3}) {
        Lobby l(choose, LONGEST_NAME, LONGEST_NAME);
        longest(l);
        l.idle();
        for (int i = 0; i < entry; ++i)
            l.tap(&ScreenKeys::down);
        lobbyMessages(out, l.tap(&ScreenKeys::enter));
        lobbyView(out, "entry " + std::to_string(entry) + " chosen", l.lobby);
        l.network.code = "K7M-XQ4-PA2";
        lobbyMessages(out, l.idle());
        lobbyView(out, "entry " + std::to_string(entry) + ", a room", l.lobby);
        if (entry == 3) {
            l.typing.type("K7M-XQ4-PA2");
            l.idle();
            lobbyMessages(out, l.tap(&ScreenKeys::enter));
            lobbyView(out, "meeting the host", l.lobby);
        }
        l.network.linkState = NetLink::State::Lobby;
        lobbyMessages(out, l.idle());
        lobbyView(out, "entry " + std::to_string(entry) + ", together", l.lobby);
        l.network.startWorks = false;
        lobbyMessages(out, l.tap(&ScreenKeys::enter));
    }
    {
        // The join page with a full list of games heard, every field at its
        // longest, games of another version or protocol among them; then
        // with the beacon port refused for a reason from the system.
        Lobby l(choose, LONGEST_NAME, LONGEST_NAME);
        longest(l);
        l.idle();
        l.tap(&ScreenKeys::down);
        l.tap(&ScreenKeys::enter);
        lobbyView(out, "joining, no game heard", l.lobby);
        const std::string name(NET_NAME_LENGTH, 'W');
        const std::string arena(NET_ARENA_LENGTH, 'W');
        const std::string version(NET_VERSION_LENGTH, 'W');
        for (int i = 0; i < LAN_MAX_GAMES; ++i) {
            const bool ours = i % 3 == 0;
            l.lan.announce(hostSays(name.c_str(), arena.c_str(), 65535,
                                    i % 3 == 1 ? version.c_str() : GAME_VERSION,
                                    i % 3 == 2 ? 65535 : NET_PROTOCOL_VERSION),
                           0xFFFFFF00u + static_cast<std::uint32_t>(i) - (ours ? 0u : 100u));
        }
        l.typing.type(std::string(LOBBY_ADDRESS_WIDTH - 6, 'W') + ":65535");
        l.idle();
        EXPECT_EQ(l.lobby.lanGames().size(), LAN_MAX_GAMES);
        lobbyView(out, "joining, games heard", l.lobby);
        lobbyMessages(out, l.tap(&ScreenKeys::down));
        lobbyMessages(out, l.tap(&ScreenKeys::down));
        lobbyMessages(out, l.tap(&ScreenKeys::enter)); // another version: not joined
        lobbyView(out, "joining, another version chosen", l.lobby);
        Lobby refused(choose, LONGEST_NAME, LONGEST_NAME);
        refused.lan.listenWorks = false;
        refused.lan.listenFailure = UNBOUNDED;
        refused.idle();
        refused.tap(&ScreenKeys::down);
        refused.tap(&ScreenKeys::enter);
        refused.idle();
        lobbyView(out, "joining, games cannot be heard", refused.lobby);
    }
    {
        Lobby l(choose, LONGEST_NAME, LONGEST_NAME);
        longest(l);
        l.network.hostWorks = false;
        l.idle();
        lobbyMessages(out, l.tap(&ScreenKeys::enter));
        lobbyView(out, "hosting refused", l.lobby);
    }
}

void options(Lines& out) {
    using L = OptionsLayout;
    const std::string s = "Options";
    for (const char* title : {L::TITLE, L::GREEN_KEYS_TITLE, L::RED_KEYS_TITLE, L::PAD_TITLE})
        out.push_back({s, "title", L::TITLE_PLACE, tr(title)});
    // The screen's own test holds its labels and messages to these lengths
    // (OptionsScreen.EveryLabelAndMessageFitsItsPlace); here the places hold
    // them, on the last row of the longest page.
    const OptionsScreen screen(defaultBindings(), UserSettings(), OptionsDisplay());
    const int rows = std::max(screen.rowCount(), ACTION_COUNT + 1);
    const int lastY = L::FIRST_ROW_Y + L::ROW_STEP * (rows - 1);
    for (int row = 0; row < screen.rowCount(); ++row)
        out.push_back(
            {s, "label", L::label(L::FIRST_ROW_Y + L::ROW_STEP * row), screen.label(row)});
    out.push_back(
        {s, "label column", L::label(lastY), std::string(OptionsScreen::LABEL_CHARS, 'W')});
    out.push_back({s, "value column", L::value(lastY), std::string(L::VALUE_CHARS, 'W')});
    out.push_back({s, "address being typed", L::value(lastY),
                   std::string(OptionsScreen::ADDRESS_FIELD, 'W')});
    out.push_back({s, "message", L::MESSAGE, std::string(OptionsScreen::MESSAGE_CHARS, 'W')});
    EXPECT_LT(L::label(lastY).x + GLYPH_SIZE * OptionsScreen::LABEL_CHARS, L::value(lastY).x)
        << "a label ends before the value column";
    footer(out, s, tr(L::HINT1), tr(L::HINT2));
}

void match(Lines& out) {
    using L = MatchTextLayout;
    const std::string s = "match";
    for (const std::string& name : {LONGEST_NAME, std::string(computerPlayerName(3))}) {
        out.push_back({s, "green's name", L::GREEN_NAME, name});
        out.push_back({s, "red's name", L::RED_NAME, name});
    }
    // The widest clock of a match shorter than 100 minutes; a longer one is
    // drawn shortened.
    out.push_back({s, "clock", L::CLOCK, clockFace(100 * 60 - 1, 1).text});
    out.push_back({s, "clock of a very long match", L::CLOCK,
                   clockFace(std::numeric_limits<std::int32_t>::max(), 1).text, false});
    char line[128];
    for (int winner : {-1, 0, 1}) {
        composeResultLine(line, sizeof line, winner, LONGEST_NAME.c_str(), LONGEST_NAME.c_str(),
                          true);
        out.push_back({s, "result line", L::RESULT, line});
    }
    out.push_back({s, "time up", L::TIME_UP_PLACE, tr(L::TIME_UP)});
    for (const char* hint : {L::MATCH_HINT, L::LEAVE_QUESTION, L::RUN_OUT_HINT, L::PLAYBACK_HINT,
                             OnlineLayout::WATCH_HINT})
        out.push_back({s, "way out", L::HINT, tr(hint)});
    for (const char* message : {L::NO_START_CELLS, L::NO_SHOT_STORE, L::REPLAY_NOT_SAVED})
        band(out, s, "message", tr(message));
    band(out, s, "network hold",
         tr(NetworkMatchPlay::holdBand(NetworkMatchPlay::Hold::Reconnecting)));
}

// The results screen with the longest names, the widest counts and tally.
void results(Lines& out) {
    const std::string s = "results";
    footer(out, s, tr(ResultsScreen::HINT1), tr(ResultsScreen::HINT2));
    footer(out, s, tr(ResultsScreen::NETWORK_HINT1), ResultsScreen::NO_HINT2);
    footer(out, s, tr(ResultsScreen::RECORDING_HINT1), ResultsScreen::NO_HINT2);
    footer(out, s, tr(ResultsScreen::RATED_HINT1), ResultsScreen::NO_HINT2);
    // A rated match's note: the rating change at its widest, or the ladder's
    // reason (unbounded: written shortened).
    LadderMessage verdict;
    verdict.type = LADDER_RATED;
    verdict.flag = LADDER_RATED_CHANGE;
    verdict.rating = 39999;
    verdict.newRating = 1;
    out.push_back({s, "the rating change", ResultsLayout::NOTE, onlineVerdictText(verdict)});
    verdict.flag = LADDER_RATED_HELD;
    verdict.text = UNBOUNDED;
    out.push_back(
        {s, "the ladder's reason", ResultsLayout::NOTE, onlineVerdictText(verdict), false});
    MatchReport r;
    r.names[0] = LONGEST_NAME;
    r.names[1] = LONGEST_NAME;
    r.result.over = true;
    r.tally.tanks[0] = {INT32_MAX, INT32_MAX};
    r.tally.tanks[1] = {INT32_MAX, 0};
    r.tally.decidedAfter = INT64_MAX;
    r.updatesPerSecond = 1;
    const PairScore widest{{INT32_MAX, INT32_MAX}, INT32_MAX};
    for (int winner : {-1, 0, 1})
        for (bool flawless : {false, true})
            for (float loser : {0.0f, 40.0f}) {
                r.result.winner = winner;
                r.result.flawless = flawless;
                r.armour[0] = winner == 1 ? loser : 100.0f;
                r.armour[1] = winner == 0 ? loser : 100.0f;
                const ResultsScreen screen(r, &widest);
                for (const ResultsLine& l : screen.lines())
                    out.push_back({s, "line", l.place, l.text});
            }
}

// Every view of the Online screen, with names as long as the ladder takes,
// ratings and counts at their widest; the ladder's address, its own
// messages and arena names are unbounded (written shortened).
void onlineView(Lines& out, const std::string& stage, const OnlineLobby& lobby) {
    using L = OnlineLayout;
    const std::string s = "online (" + stage + ")";
    const OnlineView& view = lobby.view();
    const int rows = static_cast<int>(view.lines.size());
    out.push_back({s, "title", L::title(rows), tr(L::TITLE)});
    int y = L::firstY(rows);
    for (const OnlineLine& line : view.lines) {
        out.push_back({s, "line", L::line(rows, y), line.text,
                       line.text.find(UNBOUNDED) == std::string::npos});
        y += L::ROW_STEP;
    }
    out.push_back({s, "footer's first hint", FooterLayout::HINT1, view.hint});
    out.push_back(
        {s, "footer's second hint", FooterLayout::HINT2, L::ladderHint(UNBOUNDED), false});
}

void online(Lines& out) {
    const std::string name(LADDER_MAX_NAME, 'W');
    // A rating at its widest in practice ("3999.9"; Glicko-2 ratings stay
    // within 0..4000), rated matches counted up to 99999, a live match's
    // clock up to 59:59.
    const std::int32_t widest = 39999;
    const std::uint32_t matches = 99999;
    const std::uint32_t seconds = 3599;
    auto messages = [&out](const OnlineLobby::Pass& p) {
        for (const std::string& m : p.messages)
            if (m.find(UNBOUNDED) == std::string::npos)
                band(out, "online", "message", m);
    };
    {
        Online none("", name);
        onlineView(out, "no ladder set", none.lobby);
        Online failed(UNBOUNDED, name);
        failed.ladder.isReady = false;
        onlineView(out, "going online", failed.lobby);
        failed.idle(ONLINE_CONNECT_MS + 1);
        onlineView(out, "no answer", failed.lobby);
    }
    Online o(UNBOUNDED, name);
    o.idle();
    o.ladder.answer(Online::account(name, widest, matches));
    o.idle();
    onlineView(out, "the entries", o.lobby);
    o.tap(&ScreenKeys::enter);
    o.idle(99999000); // a long wait
    onlineView(out, "waiting", o.lobby);
    LadderMessage paired;
    paired.type = LADDER_PAIRED;
    paired.name = name;
    paired.rating = widest;
    paired.arena = UNBOUNDED + ".txt";
    o.ladder.answer(paired);
    o.idle();
    onlineView(out, "paired", o.lobby);
    OnlinePlayed played;
    played.recording = {1};
    played.ending = LADDER_ENDED_PLAYED;
    o.lobby.played(played, o.nowMs);
    o.idle();
    onlineView(out, "the verdict awaited", o.lobby);
    for (std::uint8_t outcome : {LADDER_RATED_CHANGE, LADDER_RATED_HELD, LADDER_RATED_NOTHING}) {
        LadderMessage rated;
        rated.type = LADDER_RATED;
        rated.flag = outcome;
        rated.rating = widest;
        rated.newRating = widest;
        rated.text = outcome == LADDER_RATED_HELD ? UNBOUNDED : "no side reported";
        o.ladder.answer(rated);
        messages(o.idle());
        onlineView(out, "a verdict", o.lobby);
    }
    o.tap(&ScreenKeys::down);
    o.tap(&ScreenKeys::enter);
    onlineView(out, "no live match", o.lobby);
    LadderMessage live;
    live.type = LADDER_LIVE_LIST;
    for (std::size_t i = 0; i < LADDER_MAX_LIST; ++i)
        live.live.push_back({"K7M-XQ4-PA2", name, name, widest, widest, UNBOUNDED, seconds});
    o.ladder.answer(live);
    o.typing.type(std::string(ONLINE_CODE_WIDTH, 'W'));
    o.idle();
    onlineView(out, "live matches", o.lobby);
    o.tap(&ScreenKeys::esc);
    o.tap(&ScreenKeys::down);
    o.tap(&ScreenKeys::enter);
    LadderMessage top;
    top.type = LADDER_TOP_LIST;
    for (std::size_t i = 0; i < 10; ++i)
        top.top.push_back({name, widest, 0, matches});
    o.ladder.answer(top);
    o.idle();
    onlineView(out, "the top ten", o.lobby);
    band(out, "online", "the end of a watched match", tr(OnlineLayout::WATCH_OVER));
    band(out, "online", "no meeting", tr(OnlineLayout::NOT_MET));
}

Lines everyLine() {
    Lines out;
    mainMenu(out);
    versusComputer(out);
    choosePlayers(out);
    scores(out);
    manual(out);
    replays(out);
    network(out);
    online(out);
    options(out);
    match(out);
    results(out);
    return out;
}

std::string describe(const Line& line, const std::string& drawn) {
    return line.screen + ", " + line.what + ": \"" + drawn + "\" is " +
           std::to_string(textWidth(drawn, line.place.scale)) + " pixels at (" +
           std::to_string(line.place.x) + ", " + std::to_string(line.place.y) + "); its box " +
           std::to_string(line.place.box.left) + ".." + std::to_string(line.place.box.right) +
           " holds " + std::to_string(placeChars(line.place)) + " characters";
}

TEST(ScreenText, EveryScreensTextFitsItsBox) {
    for (const LanguageInfo& language : LANGUAGES) {
        SCOPED_TRACE(language.code);
        std::string problem;
        ASSERT_TRUE(speakLanguage(language.code, FERROVOX_LOCALE_DIR, &problem)) << problem;
        const Lines lines = everyLine();
        std::set<std::string> screens;
        for (const Line& line : lines) {
            screens.insert(line.screen.substr(0, line.screen.find(" (")));
            const std::string drawn = line.whole ? line.text : fitToPlace(line.place, line.text);
            EXPECT_TRUE(fitsPlace(line.place, drawn)) << describe(line, drawn);
            if (drawn != line.text) {
                ASSERT_GE(drawn.size(), 3u) << describe(line, drawn);
                EXPECT_EQ(drawn.substr(drawn.size() - 3), TEXT_MARK) << describe(line, drawn);
            }
        }
        EXPECT_EQ(screens,
                  (std::set<std::string>{"every screen", "start-up", "main menu", "Versus Computer",
                                         "Choose Players", "Scores", "manual", "Replays", "network",
                                         "online", "Options", "match", "results"}));
    }
    speakLanguage(ENGLISH, FERROVOX_LOCALE_DIR, nullptr);
}

// A file the game could not write at start-up is told in the player's words,
// with the file's name and the system's reason as they are; the line is
// made in English (the log's), and stays so in English.
TEST(ScreenText, AFileNotSavedIsToldInThePlayersLanguage) {
    for (const LanguageInfo& language : LANGUAGES) {
        SCOPED_TRACE(language.code);
        ASSERT_TRUE(speakLanguage(language.code, FERROVOX_LOCALE_DIR, nullptr));
        for (const std::string reason : {"No space left on device", ""}) {
            const std::string line = unwrittenLine("./constants.cfg", reason);
            EXPECT_EQ(line, reason.empty()
                                ? "! - ./constants.cfg was not saved - !"
                                : "! - ./constants.cfg was not saved: " + reason + " - !");
            const std::string shown = shownUnwrittenLine(line);
            EXPECT_NE(shown.find("./constants.cfg"), std::string::npos) << shown;
            EXPECT_NE(shown.find(reason), std::string::npos) << shown;
            if (std::string(language.code) == ENGLISH)
                EXPECT_EQ(shown, line);
            else
                EXPECT_EQ(shown.find("was not saved"), std::string::npos) << shown;
        }
    }
    speakLanguage(ENGLISH, FERROVOX_LOCALE_DIR, nullptr);
}

// The measure itself: a line of placeChars characters fits, one more does
// not, for lines written from the left, centred and written large.
TEST(ScreenText, APlaceHoldsItsCharactersAndNotOneMore) {
    const TextBox box = boxAround(400, 300, 100, 20);
    const struct {
        const char* what;
        TextPlace place;
        int chars;
    } cases[] = {
        {"centred", centredIn(box, 296), 24},            // 8 pixels a side clear of 300..500
        {"from the left", leftIn(box, 310, 296), 23},    // 310..493, then the padding
        {"off the middle", TextPlace{box, 330, 296}, 6}, // the left side runs out first
        {"large", TextPlace{box, 400, 290, true, 3}, 8}, // 24 pixels a character
        {"too low", centredIn(box, 316), 0},             // runs over the bottom border
        // The outline a pixel round the letters stays inside the border too.
        {"outline on the top border", centredIn(box, 281), 0},
        {"outline just under the top border", centredIn(box, 282), 24},
        {"outline on the bottom border", centredIn(box, 312), 0},
        {"outline of a large line on the top border", TextPlace{box, 400, 283, true, 3}, 0},
        {"outside", leftIn(box, 600, 296), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placeChars(c.place), c.chars) << c.what;
        EXPECT_EQ(fitsPlace(c.place, std::string(static_cast<std::size_t>(c.chars), 'W')),
                  c.chars > 0)
            << c.what;
        EXPECT_FALSE(fitsPlace(c.place, std::string(static_cast<std::size_t>(c.chars) + 1, 'W')))
            << c.what;
    }
}

// No screen's box reaches under the tanks' panels in the top corners (the
// manual's page of 45 lines is as tall as the picture allows: its box stays
// where it was, beside them).
TEST(ScreenLayout, NoBoxReachesUnderThePanels) {
    const struct {
        const char* what;
        TextBox box;
    } cases[] = {
        {"main menu", MainMenuLayout::box(MENU_ENTRY_COUNT)},
        {"choose players", ChoosePlayersLayout::BOX},
        {"scores", ScoresLayout::BOX},
        {"replays", ReplaysLayout::BOX},
        {"versus computer", VersusComputerLayout::BOX},
        {"options", OptionsLayout::BOX},
        {"results", ResultsLayout::BOX},
        {"network screen, 20 rows", NetworkLayout::box(20)},
        {"online screen, 20 rows", OnlineLayout::box(20)},
        {"footer", FooterLayout::BOX},
        {"message band", MessageBandLayout::BOX},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(PanelsLayout::clearOf(c.box))
            << c.what << ": " << c.box.left << "," << c.box.top << " " << c.box.right << ","
            << c.box.bottom;
    // The rule itself: a box one pixel into either panel is not clear.
    EXPECT_FALSE(PanelsLayout::clearOf(TextBox{145, 149, 300, 200}));
    EXPECT_FALSE(PanelsLayout::clearOf(TextBox{500, 149, 654, 200}));
    EXPECT_TRUE(PanelsLayout::clearOf(TextBox{146, 0, 653, 200}));
    EXPECT_TRUE(PanelsLayout::clearOf(TextBox{0, 150, 799, 200}));
}

// Lines the match picture shows at the same time keep apart, each with its
// outline (or plate) a pixel round its letters: the rows they take do not
// meet.
TEST(ScreenLayout, LinesShownTogetherKeepApart) {
    using M = MatchTextLayout;
    const struct {
        const char* what;
        TextPlace a, b;
    } cases[] = {
        {"the clock over the way-out hint", M::CLOCK, M::HINT},
        {"the way-out hint over a replay's status line", M::HINT, ReplaysLayout::STATUS},
        {"the hint over the time-up line", M::HINT, M::TIME_UP_PLACE},
        {"the time-up line over the result line", M::TIME_UP_PLACE, M::RESULT},
        {"the names' plates over the hint", M::GREEN_NAME, M::HINT},
    };
    for (const auto& c : cases) {
        const int aBottom = c.a.y + GLYPH_SIZE * c.a.scale - 1 + TEXT_OUTLINE * c.a.scale;
        const int bTop = c.b.y - TEXT_OUTLINE * c.b.scale;
        EXPECT_LT(aBottom, bTop) << c.what;
    }
}

// Text too long for its place is cut with a mark that shows it was cut; text
// that fits is left as it is.
TEST(ScreenText, TooLongTextIsCutWithAMark) {
    const struct {
        std::string text;
        int chars;
        std::string shown;
    } cases[] = {
        {"short", 10, "short"},
        {"exactly10!", 10, "exactly10!"},
        {"eleven char", 10, "eleven ..."},
        {"abcdef", 3, "..."},
        {"abcdef", 2, ".."},
        {"abcdef", 0, ""},
        {"abc", -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortenText(c.text, c.chars), c.shown) << c.text << " in " << c.chars;

    // A replay file's name longer than the list's row is drawn cut to the row.
    const TextPlace row = ReplaysLayout::row(0);
    const std::string drawn = fitToPlace(row, std::string(200, 'f') + ".fvr  (cannot be read)");
    EXPECT_TRUE(fitsPlace(row, drawn)) << drawn;
    EXPECT_EQ(static_cast<int>(drawn.size()), placeChars(row));
    EXPECT_EQ(drawn.substr(drawn.size() - 3), TEXT_MARK);
}

} // namespace

// Each number of a scores row ends under the last letter of its column's
// title, whatever its width, and the table's rows are as wide as the header
// (both centred on the box: a narrower row would shift its columns).
TEST(ScreenText, ScoresColumnsEndUnderTheirTitles) {
    const std::string header = ScoresLayout::HEADER;
    auto titleEnd = [&](const char* title) {
        const std::size_t at = header.find(title);
        EXPECT_NE(at, std::string::npos) << title;
        return at + std::string(title).size() - 1;
    };
    const std::size_t ends[] = {titleEnd("Score"), titleEnd("Won"), titleEnd("Flawless"),
                                titleEnd("Played")};
    const PlayerRecord records[] = {{"Ann", 3, 1, 7}, {"Bob", 0, 0, 0}, {"Cy", 12345, 678, 99999}};
    for (const PlayerRecord& r : records) {
        const std::string row = formatScoreRow(1, r);
        EXPECT_EQ(row.size(), header.size()) << row;
        const std::string numbers[] = {std::to_string(r.rankScore()), std::to_string(r.gamesWon),
                                       std::to_string(r.flawlessVictories),
                                       std::to_string(r.gamesPlayed)};
        for (int k = 0; k < 4; ++k) {
            const std::size_t end = ends[k];
            const std::size_t begin = end + 1 - numbers[k].size();
            EXPECT_EQ(row.substr(begin, numbers[k].size()), numbers[k]) << row;
            EXPECT_EQ(row[begin - 1], ' ') << row;
        }
    }
}
