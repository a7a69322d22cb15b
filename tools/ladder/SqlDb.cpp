/*
 * Runs the ladder's SQL on SQLite or PostgreSQL behind one interface. openSqlDb picks the engine
 * from the text it is given and hands out an object only once its connection is open and its
 * session settings have run. Parameters go in and rows come out as strings. A failed call leaves
 * the engine's message in the object until a later failure replaces it, so success is judged by
 * the returned bool and not by error(). backupSqlite stands apart and opens two connections of its
 * own.
 */
#include "SqlDb.h"

#include <cstring>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

class SqliteDb : public SqlDb {
  public:
    bool open(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            // SQLite may set a handle even when opening fails; it then carries the message, and
            // the destructor closes it.
            error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
            return false;
        }
        // Waits up to 5 s for a lock another connection holds before a statement fails as busy;
        // the service and its web pages open the same file separately.
        sqlite3_busy_timeout(db_, 5000);
        return script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                      "PRAGMA foreign_keys=ON;");
    }
    ~SqliteDb() override {
        // Statements have to be finalized first: sqlite3_close refuses to close a connection that
        // still has any.
        for (auto& s : cache_)
            sqlite3_finalize(s.second);
        if (db_)
            sqlite3_close(db_);
    }
    bool run(const std::string& sql, const std::vector<std::string>& params,
             std::vector<SqlRow>* rows) override {
        sqlite3_stmt* st = prepared(sql);
        if (!st)
            return false;
        // Parameters count from 1 in SQL and from 0 in the vector, so params[0] fills $1.
        // SQLITE_TRANSIENT makes SQLite copy the text.
        for (std::size_t i = 0; i < params.size(); ++i)
            sqlite3_bind_text(st, static_cast<int>(i + 1), params[i].c_str(),
                              static_cast<int>(params[i].size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            // Without a place for rows the statement is still stepped to its end, so that it takes
            // full effect.
            if (!rows)
                continue;
            SqlRow row;
            const int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                // A NULL column gives a null pointer and becomes an empty string, which is also
                // what PQgetvalue gives on the other engine.
                const unsigned char* t = sqlite3_column_text(st, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            rows->push_back(std::move(row));
        }
        const bool ok = rc == SQLITE_DONE;
        if (!ok)
            error_ = sqlite3_errmsg(db_);
        // The statement stays in the cache: the reset ends its hold on the database, and the
        // clearing drops the old values before its next use.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return ok;
    }
    bool script(const std::string& sql) override {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            error_ = message ? message : "failed";
            sqlite3_free(message);
            return false;
        }
        return true;
    }
    const std::string& error() const override { return error_; }
    const char* engine() const override { return "sqlite"; }

  private:
    // $N becomes ?N, SQLite's numbered parameter.
    sqlite3_stmt* prepared(const std::string& sql) {
        for (auto& s : cache_)
            if (s.first == sql)
                return s.second;
        // Every $ is replaced, also inside a quoted literal, so such text belongs in a parameter:
        // "WHERE name = $1" becomes "WHERE name = ?1".
        std::string text = sql;
        for (char& c : text)
            if (c == '$')
                c = '?';
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, text.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            error_ = sqlite3_errmsg(db_);
            return nullptr;
        }
        cache_.emplace_back(sql, st);
        return st;
    }
    sqlite3* db_ = nullptr;
    std::string error_;
    std::vector<std::pair<std::string, sqlite3_stmt*>> cache_;
};

class PostgresDb : public SqlDb {
  public:
    bool open(const std::string& uri) {
        conn_ = PQconnectdb(uri.c_str());
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            error_ = conn_ ? PQerrorMessage(conn_) : "out of memory";
            while (!error_.empty() && error_.back() == '\n')
                error_.pop_back();
            return false;
        }
        return script("SET client_min_messages TO WARNING");
    }
    ~PostgresDb() override {
        if (conn_)
            PQfinish(conn_);
    }
    bool run(const std::string& sql, const std::vector<std::string>& params,
             std::vector<SqlRow>* rows) override {
        std::vector<const char*> values;
        for (const std::string& p : params)
            values.push_back(p.c_str());
        PGresult* r = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                   values.data(), nullptr, nullptr, 0);
        return finish(r, rows);
    }
    bool script(const std::string& sql) override {
        return finish(PQexec(conn_, sql.c_str()), nullptr);
    }
    const std::string& error() const override { return error_; }
    const char* engine() const override { return "postgresql"; }

  private:
    // Turns a result into the bool, rows and message that run and script give back, and frees it
    // on both paths. A null result counts as a fatal error.
    bool finish(PGresult* r, std::vector<SqlRow>* rows) {
        const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok) {
            error_ = PQerrorMessage(conn_);
            while (!error_.empty() && error_.back() == '\n')
                error_.pop_back();
        } else if (rows && status == PGRES_TUPLES_OK) {
            const int n = PQntuples(r), m = PQnfields(r);
            for (int i = 0; i < n; ++i) {
                SqlRow row;
                for (int c = 0; c < m; ++c)
                    row.emplace_back(PQgetvalue(r, i, c));
                rows->push_back(std::move(row));
            }
        }
        PQclear(r);
        return ok;
    }
    PGconn* conn_ = nullptr;
    std::string error_;
};

} // namespace

std::unique_ptr<SqlDb> openSqlDb(const std::string& where, std::string* why) {
    if (where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0) {
        auto db = std::make_unique<PostgresDb>();
        if (!db->open(where)) {
            if (why)
                *why = "cannot open the PostgreSQL database: " + db->error();
            return nullptr;
        }
        return db;
    }
    auto db = std::make_unique<SqliteDb>();
    if (!db->open(where)) {
        if (why)
            *why = "cannot open the database " + where + ": " + db->error();
        return nullptr;
    }
    return db;
}

bool backupSqlite(const std::string& from, const std::string& to, std::string* why) {
    sqlite3* source = nullptr;
    sqlite3* target = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(from.c_str(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_open(to.c_str(), &target) == SQLITE_OK) {
        sqlite3_backup* b = sqlite3_backup_init(target, "main", source, "main");
        if (b) {
            int rc;
            // Copies 256 pages a step and sleeps 10 ms between steps, so that writers get their
            // turn. Busy and locked are tried again; any other code ends the loop.
            while ((rc = sqlite3_backup_step(b, 256)) == SQLITE_OK || rc == SQLITE_BUSY ||
                   rc == SQLITE_LOCKED)
                sqlite3_sleep(10);
            sqlite3_backup_finish(b);
            ok = rc == SQLITE_DONE;
        }
        if (!ok && why)
            *why = sqlite3_errmsg(target);
    } else if (why) {
        *why = std::string("cannot open ") + (source ? to : from);
    }
    sqlite3_close(source);
    sqlite3_close(target);
    return ok;
}
