#pragma once
// A recorded match: its starting state (tuning, arena as loaded, the random
// generator, the screen size the simulation used), who drove each tank, the
// controls of every update, state hashes along the way and the result. The
// match is deterministic, so this is the whole match. The byte layout is
// described in docs/replay-format.md.
#include "arena/Arena.h"
#include "config/Constants.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

constexpr std::uint8_t REPLAY_FORMAT_VERSION = 1;
// A state hash is recorded after every update whose number is a multiple of
// this, and after the last one.
constexpr std::int64_t REPLAY_HASH_INTERVAL = 300;
// The update after which a recording of `updates` updates holds its next
// state hash after the one of update `previous` (-1: its first); -1 when
// none follows.
std::int64_t nextHashedUpdate(std::int64_t previous, std::int64_t updates);
// How many state hashes a recording of `updates` updates holds.
std::int64_t replayHashCount(std::int64_t updates);
// Strings (names, labels, date, version) are cut to this many bytes.
constexpr std::size_t REPLAY_MAX_TEXT = 255;

enum ReplayDriverKind : std::uint8_t {
    DRIVER_PERSON = 0,   // keys, a pad or a key script
    DRIVER_COMPUTER = 1, // a computer driver: label is its level, seed its random stream
    DRIVER_REMOTE = 2,   // the other computer of a network match
    DRIVER_KIND_COUNT
};

struct ReplayDriver {
    std::uint8_t kind = DRIVER_PERSON;
    std::string label; // free text: the computer's level, "script", ...
    std::uint64_t seed = 0;
};

struct ReplayPlayer {
    std::string name;
    ReplayDriver driver;
};

// A run of updates with the same controls for both tanks: green's six bits
// (TankControls::toBits) in bits 0..5, red's in bits 6..11.
struct ReplayRun {
    std::uint16_t controls = 0;
    std::uint32_t count = 0;
};

struct ReplayHash {
    std::int64_t update = 0; // the hash after this update (counted from 0)
    std::uint64_t hash = 0;
};

enum ReplayEnding : std::uint8_t {
    ENDING_DECIDED = 0, // the match was decided and its run-out played to the end
    ENDING_STOPPED = 1, // left early (ESC, or the runner's update limit)
    ENDING_QUIT = 2,    // the game was closed during the match
    ENDING_COUNT
};

struct ReplayResult {
    bool over = false;
    bool timeUp = false;
    std::int32_t winner = -1; // -1 draw, 0 green, 1 red
    bool flawless = false;
    std::uint8_t ending = ENDING_DECIDED;
};

struct Replay {
    std::string gameVersion;
    std::string date;      // local time the match started, "YYYY-MM-DD HH:MM:SS"
    std::string arenaName; // the arena file's name, for the list; the cells are below
    Constants constants;   // the tuning in force, as repaired
    std::int32_t screenWidth = 800;
    std::int32_t screenHeight = 600;
    std::uint32_t randomState = 1;      // the game generator at match start
    std::uint64_t masksFingerprint = 0; // of the rock images' solid pixels (0: not known)
    Arena arena;
    ReplayPlayer players[2]; // green, red
    std::int64_t updates = 0;
    std::vector<ReplayRun> runs;
    std::vector<ReplayHash> hashes;
    ReplayResult result;
};

// The result of reading: ok, or what was wrong and at which byte.
struct ReplayReadResult {
    bool ok = false;
    bool atByte = true; // false: the file could not be opened or read at all
    std::size_t byte = 0;
    std::string message;
    // "byte N: message" (or just the message for a file that cannot be opened).
    std::string text() const;
};

// The file's bytes for a replay.
std::vector<std::uint8_t> encodeReplay(const Replay& replay);
// Reads a replay from bytes of any kind; never throws, never reads outside
// [data, data + size), allocates no more than the bytes can describe.
ReplayReadResult decodeReplay(const std::uint8_t* data, std::size_t size, Replay& out);

// The largest replay file read; a larger one is refused before reading.
constexpr std::size_t REPLAY_MAX_FILE_BYTES = 64u << 20;
// The most bytes the part before the controls can take (texts at their
// longest included).
constexpr std::size_t REPLAY_HEAD_BYTES = 4096;

// Reads a whole file (at most REPLAY_MAX_FILE_BYTES), opened the safe way: a
// named pipe, a device or a folder is refused at once, never waited on.
ReplayReadResult readReplayFile(const std::string& path, Replay& out);
// Reads only what a list of replays shows: the part before the controls,
// checked as readReplayFile checks it, and the result at the end; runs and
// hashes stay empty. A file that passes may still be refused when played.
ReplayReadResult readReplaySummary(const std::string& path, Replay& out);
// Writes the file atomically: a temporary file beside it, then a rename.
// False with a reason when it cannot.
bool writeReplayFile(const std::string& path, const Replay& replay, std::string* why);

// The controls of an update in the packed form of ReplayRun.
std::uint16_t packControls(std::uint8_t green, std::uint8_t red);

// A fingerprint of rock masks (FNV-1a over the bytes).
std::uint64_t fingerprintBytes(const void* data, std::size_t size);

// A replay's date for the given moment, in local time: "YYYY-MM-DD HH:MM:SS"
// ("" when the moment cannot be had in local time).
std::string replayDate(std::time_t moment);
