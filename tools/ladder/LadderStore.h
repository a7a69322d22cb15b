#pragma once
// What the ladder keeps: players (name, key, Glicko-2 rating, counts), the
// rated matches with their verdicts and the rating history. One schema and
// one list of migrations for both engines (SqlDb.h); each service thread
// holds its own LadderStore.
#include "SqlDb.h"
#include "ladder/Glicko2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct PlayerRow {
    std::string name;
    std::string key; // the public key, hex
    Glicko2Rating rating;
    int matches = 0, wins = 0, losses = 0, draws = 0;
    std::int64_t created = 0, lastPlayed = 0;
};

struct MatchRow {
    std::string id;
    std::string green, red, arena;
    std::int64_t created = 0, decided = 0;
    std::string state = "paired"; // paired, rated, held, nothing
    int winner = -1;
    std::string reason;
    double greenBefore = 0, greenAfter = 0, redBefore = 0, redAfter = 0;
    std::string recording; // the hash of the recording kept ("" none)
    std::string greenRecording, redRecording;
    std::int64_t updates = 0;
};

struct HistoryRow {
    std::string matchId;
    std::int64_t at = 0;
    double rating = 0, deviation = 0;
};

class LadderStore {
  public:
    // Opens the database and brings its schema up to date.
    static std::unique_ptr<LadderStore> open(const std::string& where, std::string* why);

    enum class Bind { Bound, Known, Taken, Failed };
    // Binds a new name to key, or finds it bound to key (Known) or to another
    // key (Taken). row is the player as stored.
    Bind bindName(const std::string& name, const std::string& key, std::int64_t now,
                  PlayerRow& row);
    bool player(const std::string& name, PlayerRow& row);
    std::vector<PlayerRow> top(int count);
    std::vector<HistoryRow> history(const std::string& name, int count);
    std::vector<MatchRow> matchesOf(const std::string& name, int count);

    bool addMatch(const MatchRow& m);
    bool match(const std::string& id, MatchRow& out);
    // Records a verdict; for a rated one also both players' new ratings and
    // counts and their history, all in one transaction.
    bool decide(const MatchRow& m, const PlayerRow* green, const PlayerRow* red);
    // Matches decided before `before` whose recordings are still kept (rated
    // or nothing: held ones stay for the operator); forgets their recordings.
    std::vector<std::string> expireRecordings(std::int64_t before);
    std::vector<MatchRow> held();

    SqlDb& db() { return *db_; }
    const std::string& error() const { return db_->error(); }
    int schemaVersion() const { return version_; }

  private:
    bool migrate(std::string* why);
    std::unique_ptr<SqlDb> db_;
    int version_ = 0;
};
