#pragma once
// The game's version: the package's, the window title's, the one recordings
// and greetings carry, and the one shown to the player when two games'
// versions differ. What the bytes mean is told apart by the network
// protocol's version and the replay format's own version, not by this.
constexpr const char* GAME_VERSION = "1.0e";
