#pragma once
// The runner's command line: every option is one row of a table (its name,
// the values it takes, the usage error when they are missing or wrong, and
// what it sets), read into one CommandLine.
#include "LadderRun.h"
#include "NetRun.h"
#include "ai/AiLevel.h"

#include <cstdint>
#include <string>

// A local match: one played from an arena, or a replay played back.
struct RunOptions {
    const char* arena = nullptr;
    const char* config = nullptr;
    const char* script = nullptr;
    const char* record = nullptr;
    const char* replay = nullptr;
    const char* gif = nullptr;
    double gifFrom = 0.0;
    double gifTo = -1.0; // the end
    int gifShrink = 2;
    std::string gfx; // the game's own gfx/ unless --gfx names another
    std::int64_t updates = -1;
    std::int64_t every = 1;
    bool everyGiven = false;    // with --gif, tick lines only when --every asks
    std::int64_t hashEvery = 0; // 0: no hash lines
    bool events = false;
    bool tiles = false;
    bool ai[2] = {false, false};
    AiLevel aiLevel[2] = {AiLevel::Rookie, AiLevel::Rookie};
    std::int64_t aiSeed = 1;
};

struct CommandLine {
    bool help = false;
    bool constants = false; // --constants
    bool dumpArena = false; // --dump-arena
    bool net = false;       // one side of a network match
    RunOptions run;
    NetRunOptions network;
    LadderRunOptions ladder;         // --ladder: one quick match
    std::string spectate, watchCode; // --spectate SERVER CODE
    std::string watchThrough;        // --watch-through SERVER: a hosted duel fed to spectators
};

// Reads the options after argv[0] into `line` (which keeps what it held for
// options not given); false with the usage error when one is unknown or its
// values are missing or wrong. Reading stops at --help.
bool parseCommandLine(int argc, char** argv, CommandLine& line, std::string& error);

// A whole number from `minimum` to `maximum`, nothing else in the text.
bool parseCount(const char* text, std::int64_t minimum, std::int64_t maximum, std::int64_t& out);
