#pragma once
// The game's screens, as the screen loop runs them (ScreenLoop.h). Each is
// made here and lives in the file of its concern; each pairs the pure object
// that decides with the GameState painter that draws what it says.
#include "shell/ScreenLoop.h"

#include <memory>

class GameState;
struct NetworkStart;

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
