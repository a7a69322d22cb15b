#pragma once
// The game's version, as the window title and the replays show it.
constexpr const char* GAME_VERSION = "1.0e";
