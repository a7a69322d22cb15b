#pragma once
// This game's version, written into every replay and sent to the other
// computer when a network match is agreed.
constexpr const char* GAME_VERSION = "1.1";
