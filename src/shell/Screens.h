#pragma once
// The game's screens, as the screen loop runs them (ScreenLoop.h). Each is
// made here and lives in the file of its concern; each pairs the pure object
// that decides with the GameState painter that draws what it says.
#include "shell/ScreenLoop.h"

#include <cstdint>
#include <functional>
#include <memory>

class GameState;
class MatchSession;
struct MatchReport;
enum class ResultsKind;
class NetLink;
class NetMatchHooks;
struct LocalSides;
struct NetworkStart;
struct Replay;

// The main menu over the live arena (GameStateMenu.cpp).
std::unique_ptr<Screen> mainMenuScreen(GameState& game);
// Choose Players and Scores (GameStatePlayers.cpp).
std::unique_ptr<Screen> choosePlayersScreen(GameState& game);
std::unique_ptr<Screen> scoresScreen(GameState& game);
// The manual viewer (GameStateManual.cpp).
std::unique_ptr<Screen> manualScreen(GameState& game);
// The list of recorded matches (ReplayListScreen.cpp).
std::unique_ptr<Screen> replayListScreen(GameState& game);
// A match against a computer opponent chosen at once (VersusComputerScreen.cpp).
std::unique_ptr<Screen> versusComputerScreen(GameState& game);
// The Options screen (GameStateOptions.cpp).
std::unique_ptr<Screen> optionsScreen(GameState& game);
// The network screen (NetworkLobbyScreen.cpp).
std::unique_ptr<Screen> networkLobbyScreen(GameState& game, const NetworkStart& start);

// The results screen after a decided match (GameStateResults.cpp), with this
// sitting's tally between the two names unless it is a recording. A local
// match's screen sets *rematch when ENTER chose to play it again.
// everyPass runs at each of its passes (a network link kept answering);
// note, asked at each pass too, gives a line under the tally (a rated
// match's rating change once the ladder tells it).
std::unique_ptr<Screen> resultsScreen(GameState& game, const MatchReport& report, ResultsKind kind,
                                      bool* rematch = nullptr, std::function<void()> everyPass = {},
                                      std::function<std::string()> note = {});
// What a results screen reports of a session that has ended.
MatchReport matchReport(const MatchSession& session);

// The matches. A match between these two on this computer: it closes at
// once (after saying why) when it cannot start (GameStateMatch.cpp).
std::unique_ptr<Screen> localMatchScreen(GameState& game, const LocalSides& sides);
// A recording watched in the match view (GameStateReplays.cpp); at its end,
// a recording that did not play as recorded says so.
std::unique_ptr<Screen> replayScreen(GameState& game, const Replay& replay);
// The match the link agreed (GameStateNetwork.cpp). The link keeps one clock
// throughout: milliseconds since linkStartUs on the platform's clock, as the
// network screen pumps it (its silence and timeouts count on it). The hooks
// (a rated match's reporter) hear the match as it goes.
std::unique_ptr<Screen> networkMatchScreen(GameState& game, NetLink& link,
                                           std::uint64_t linkStartUs,
                                           NetMatchHooks* hooks = nullptr);
// The Online screen: the ladder, its quick match, live matches and top ten
// (OnlineScreen.cpp).
std::unique_ptr<Screen> onlineScreen(GameState& game);
