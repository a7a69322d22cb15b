#pragma once
// The ladder's storage engines behind one small seam: SQLite (one file, a
// write-ahead log) by default, PostgreSQL when several service machines
// share one ladder. The SQL is written once, with $1, $2, ... for parameters
// and the types both engines read alike; every value goes in and comes out
// as text.
#include <memory>
#include <string>
#include <vector>

using SqlRow = std::vector<std::string>;

class SqlDb {
  public:
    virtual ~SqlDb() = default;
    // Runs one statement; the rows it returns, if any. False with the
    // engine's message in error() when it fails.
    virtual bool run(const std::string& sql, const std::vector<std::string>& params,
                     std::vector<SqlRow>* rows = nullptr) = 0;
    // Runs several statements with no parameters (a migration).
    virtual bool script(const std::string& sql) = 0;
    virtual const std::string& error() const = 0;
    virtual const char* engine() const = 0;
};

// Opens the database the text names: "postgresql://..." (or "postgres://")
// for PostgreSQL, any other text is the SQLite file's path. Null with the
// reason when it cannot be opened.
std::unique_ptr<SqlDb> openSqlDb(const std::string& where, std::string* why);

// Copies a SQLite database while it is in use (SQLite's online backup), for
// the operator's backups. False with the reason.
bool backupSqlite(const std::string& from, const std::string& to, std::string* why);
