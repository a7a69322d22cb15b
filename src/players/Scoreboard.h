#pragma once
// The register of named players with their results, and the players file.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

constexpr int MAX_PLAYER_NAME = 16;
constexpr std::uint32_t MAX_GAMES_PLAYED = 1000000;

// Where and why a players file could not be read: its first bad line
// (counted from 1) and what is wrong with it.
struct LoadProblem {
    int line = 0;
    std::string reason;
};

struct PlayerRecord {
    std::string name = "1234567890123456";
    std::uint32_t gamesWon = 0;
    std::uint32_t flawlessVictories = 0;
    std::uint32_t gamesPlayed = 0;

    // Wide enough that no pair of counters can overflow it.
    std::uint64_t rankScore() const {
        return std::uint64_t{gamesWon} + 2u * std::uint64_t{flawlessVictories};
    }
    // Copies the counters; the name is trimmed of spaces, "empty name" when nothing is left.
    void setFrom(const std::string& newName, std::uint32_t won, std::uint32_t flawless,
                 std::uint32_t played);
    void recordWin(bool flawless);
    void recordGame();
    bool writeRecord(std::FILE* out) const;
    bool readRecord(std::FILE* in);
};

class RecordReader;

// The name a typed entry is registered under: as the players file would read
// it back (a dot is stored like a space), trimmed of spaces, and "empty name"
// when nothing is left.
std::string registeredName(const std::string& typed);

// Counts one decided match for its two players (null: not in the register):
// both play a game, the winner (0 green, 1 red; -1 a draw) also wins one,
// a flawless one when `flawless`.
void countMatch(PlayerRecord* green, PlayerRecord* red, int winner, bool flawless);

// Byte-wise name order (unsigned bytes, shorter prefix first).
bool compareByName(const PlayerRecord& a, const PlayerRecord& b);
// Higher rankScore first, then by name.
bool compareByRank(const PlayerRecord& a, const PlayerRecord& b);

class Scoreboard {
  public:
    bool addPlayer(const std::string& name);
    bool removePlayer(const std::string& name);
    PlayerRecord* findPlayer(const std::string& name);
    void clear();
    // Snapshots, valid until the register next changes.
    std::vector<PlayerRecord*> playersByName();
    std::vector<PlayerRecord*> rankedPlayers();
    // problem (optional) gets the first bad line when the load fails.
    bool load(const char* path, LoadProblem* problem = nullptr);
    // The same from a stream that is already open (left open). A UTF-8
    // byte-order mark at the start is skipped.
    bool loadFrom(std::FILE* in, LoadProblem* problem = nullptr);
    // Writes a temporary file beside `path` and renames it over `path` only
    // when every record reached the disk; on any failure the old file stays.
    // An existing file that may not be written (no write permission bit, or
    // no access) is left as it is and the save fails; a replaced file keeps
    // its permission bits.
    bool save(const char* path);
    // The same with the line writer chosen by the caller (lets tests make a
    // write fail halfway).
    using RecordWriter = bool (*)(const PlayerRecord& record, std::FILE* out);
    bool save(const char* path, RecordWriter writer);

    // The byte-wise name order of the register.
    static bool nameLess(const std::string& a, const std::string& b);

  private:
    struct ByteOrder {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, std::unique_ptr<PlayerRecord>, ByteOrder> records_;
};
