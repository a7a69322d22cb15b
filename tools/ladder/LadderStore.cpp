/*
 * Keeps the ladder's players, matches and rating history in an SQL database, with values bound and
 * read back as text. A store is handed out only once the connection is open and the schema has
 * reached the version this code knows, so the queries can count on their tables and columns. Rows
 * become structs by column position, through column lists that the lookups share. A match goes in
 * undecided, later gets its verdict together with the players' new ratings in one transaction, and
 * in the end loses the names of its recordings.
 */
#include "LadderStore.h"

#include <cstdlib>

namespace {

// The schema, one step after another; a database at version N runs the
// steps after N. Never change a step that has shipped: add one.
const char* const MIGRATIONS[] = {
    // 1: players, matches, rating history.
    "CREATE TABLE players ("
    " name TEXT PRIMARY KEY,"
    " public_key TEXT NOT NULL,"
    " rating DOUBLE PRECISION NOT NULL,"
    " deviation DOUBLE PRECISION NOT NULL,"
    " volatility DOUBLE PRECISION NOT NULL,"
    " matches INTEGER NOT NULL DEFAULT 0,"
    " wins INTEGER NOT NULL DEFAULT 0,"
    " losses INTEGER NOT NULL DEFAULT 0,"
    " draws INTEGER NOT NULL DEFAULT 0,"
    " created BIGINT NOT NULL,"
    " last_played BIGINT NOT NULL DEFAULT 0);"
    "CREATE INDEX players_by_rating ON players (rating DESC);"
    "CREATE TABLE matches ("
    " id TEXT PRIMARY KEY,"
    " green TEXT NOT NULL,"
    " red TEXT NOT NULL,"
    " arena TEXT NOT NULL,"
    " created BIGINT NOT NULL,"
    " decided BIGINT NOT NULL DEFAULT 0,"
    " state TEXT NOT NULL,"
    " winner INTEGER NOT NULL DEFAULT -1,"
    " reason TEXT NOT NULL DEFAULT '',"
    " green_before DOUBLE PRECISION NOT NULL DEFAULT 0,"
    " green_after DOUBLE PRECISION NOT NULL DEFAULT 0,"
    " red_before DOUBLE PRECISION NOT NULL DEFAULT 0,"
    " red_after DOUBLE PRECISION NOT NULL DEFAULT 0,"
    " recording TEXT NOT NULL DEFAULT '',"
    " green_recording TEXT NOT NULL DEFAULT '',"
    " red_recording TEXT NOT NULL DEFAULT '',"
    " updates BIGINT NOT NULL DEFAULT 0);"
    "CREATE INDEX matches_by_green ON matches (green, created);"
    "CREATE INDEX matches_by_red ON matches (red, created);"
    "CREATE INDEX matches_by_state ON matches (state, decided);"
    "CREATE TABLE rating_history ("
    " name TEXT NOT NULL,"
    " match_id TEXT NOT NULL,"
    " at BIGINT NOT NULL,"
    " rating DOUBLE PRECISION NOT NULL,"
    " deviation DOUBLE PRECISION NOT NULL,"
    " PRIMARY KEY (name, match_id));",
};
// Also the version an up-to-date database has: entry N of the list takes a database from version N
// to N + 1.
constexpr int MIGRATION_COUNT = sizeof MIGRATIONS / sizeof MIGRATIONS[0];

// Seventeen significant digits bring a double back unchanged through toReal, so ratings don't
// drift as they are stored and loaded: 0.06 is written as 0.059999999999999998 and read as the
// same value.
std::string num(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}
// With both overloads in place a plain int is ambiguous, so callers cast int fields to
// std::int64_t first.
std::string num(std::int64_t v) {
    return std::to_string(v);
}
// Gives 0 for text that doesn't start with a number, and never throws.
std::int64_t toInt(const std::string& s) {
    return std::strtoll(s.c_str(), nullptr, 10);
}
double toReal(const std::string& s) {
    return std::strtod(s.c_str(), nullptr);
}

// playerOf reads these columns by position: a column added or moved here must be added or moved
// there too.
const char* PLAYER_COLUMNS = "name, public_key, rating, deviation, volatility, matches, wins, "
                             "losses, draws, created, last_played";
// Needs a row selected with PLAYER_COLUMNS, eleven values in that order.
PlayerRow playerOf(const SqlRow& r) {
    PlayerRow p;
    p.name = r[0];
    p.key = r[1];
    p.rating = Glicko2Rating{toReal(r[2]), toReal(r[3]), toReal(r[4])};
    p.matches = static_cast<int>(toInt(r[5]));
    p.wins = static_cast<int>(toInt(r[6]));
    p.losses = static_cast<int>(toInt(r[7]));
    p.draws = static_cast<int>(toInt(r[8]));
    p.created = toInt(r[9]);
    p.lastPlayed = toInt(r[10]);
    return p;
}

// The same pact with matchOf: seventeen columns, read as r[0] to r[16].
const char* MATCH_COLUMNS = "id, green, red, arena, created, decided, state, winner, reason, "
                            "green_before, green_after, red_before, red_after, recording, "
                            "green_recording, red_recording, updates";
// Needs a row selected with MATCH_COLUMNS; an undecided match comes out with the schema's
// defaults, such as decided 0 and winner -1.
MatchRow matchOf(const SqlRow& r) {
    MatchRow m;
    m.id = r[0];
    m.green = r[1];
    m.red = r[2];
    m.arena = r[3];
    m.created = toInt(r[4]);
    m.decided = toInt(r[5]);
    m.state = r[6];
    m.winner = static_cast<int>(toInt(r[7]));
    m.reason = r[8];
    m.greenBefore = toReal(r[9]);
    m.greenAfter = toReal(r[10]);
    m.redBefore = toReal(r[11]);
    m.redAfter = toReal(r[12]);
    m.recording = r[13];
    m.greenRecording = r[14];
    m.redRecording = r[15];
    m.updates = toInt(r[16]);
    return m;
}

} // namespace

// Returns null when the database can't be opened or migrated, so a caller never holds a store with
// an older or unknown schema.
std::unique_ptr<LadderStore> LadderStore::open(const std::string& where, std::string* why) {
    std::unique_ptr<LadderStore> store(new LadderStore);
    store->db_ = openSqlDb(where, why);
    if (!store->db_ || !store->migrate(why))
        return nullptr;
    return store;
}

// Reads the stored version, refuses one from the future and runs the missing steps in order. why
// may be null here.
bool LadderStore::migrate(std::string* why) {
    SqlDb& db = *db_;
    std::vector<SqlRow> rows;
    if (!db.script("CREATE TABLE IF NOT EXISTS ladder_schema (version INTEGER NOT NULL)") ||
        !db.run("SELECT version FROM ladder_schema", {}, &rows)) {
        if (why)
            *why = "cannot read the schema's version: " + db.error();
        return false;
    }
    // A fresh database has the version table but no row in it, which counts as version 0.
    version_ = rows.empty() ? 0 : static_cast<int>(toInt(rows[0][0]));
    // There are no steps back, and the queries here may not fit tables that a later version has
    // changed.
    if (version_ > MIGRATION_COUNT) {
        if (why)
            *why = "the database's schema (version " + std::to_string(version_) +
                   ") is newer than this service knows (" + std::to_string(MIGRATION_COUNT) + ")";
        return false;
    }
    // The version before a step is also the step's index. At version 0 the loop runs MIGRATIONS[0]
    // and inserts the row holding 1; later steps update that row, so the table keeps a single one.
    while (version_ < MIGRATION_COUNT) {
        // Each step and its version number in one transaction: a step runs
        // once, whichever instance of the service gets there first.
        const std::string step =
            std::string("BEGIN;") + MIGRATIONS[version_] +
            (version_ == 0
                 ? "INSERT INTO ladder_schema VALUES (1);"
                 : "UPDATE ladder_schema SET version = " + std::to_string(version_ + 1) + ";") +
            "COMMIT;";
        if (!db.script(step)) {
            // Copied before the ROLLBACK, which is a statement of its own and may replace the
            // error text.
            const std::string message = db.error();
            db.script("ROLLBACK");
            if (why)
                *why = "cannot bring the schema to version " + std::to_string(version_ + 1) + ": " +
                       message;
            return false;
        }
        // Moves on only after the COMMIT, so version_ matches what the database holds even when a
        // later step fails.
        ++version_;
    }
    return true;
}

// Looks the name up, inserts it if it is new, then reads it back. The row read back decides the
// answer, not the insert, so two callers racing for one name agree on its owner: the one whose key
// isn't stored gets Taken.
LadderStore::Bind LadderStore::bindName(const std::string& name, const std::string& key,
                                        std::int64_t now, PlayerRow& row) {
    if (player(name, row))
        return row.key == key ? Bind::Known : Bind::Taken;
    // A new player starts from Glicko2Rating's default values; the counts and last_played are left
    // to the schema's defaults.
    const Glicko2Rating fresh;
    // Two instances binding one name at once: the primary key lets one in.
    db_->run("INSERT INTO players (name, public_key, rating, deviation, volatility, created) "
             "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT DO NOTHING",
             {name, key, num(fresh.rating), num(fresh.deviation), num(fresh.volatility), num(now)});
    // ON CONFLICT DO NOTHING makes a lost race no error, so only a row that is still absent means
    // the insert failed.
    if (!player(name, row))
        return Bind::Failed;
    return row.key == key ? Bind::Bound : Bind::Taken;
}

// False means no such player or a failed query; row is left as it was in both cases.
bool LadderStore::player(const std::string& name, PlayerRow& row) {
    std::vector<SqlRow> rows;
    if (!db_->run(std::string("SELECT ") + PLAYER_COLUMNS + " FROM players WHERE name = $1", {name},
                  &rows) ||
        rows.empty())
        return false;
    row = playerOf(rows[0]);
    return true;
}

// Players without a decided rated match are left out, as they would stand in the list with their
// starting rating alone. Equal ratings are ordered by name, so the order stays the same between
// calls.
std::vector<PlayerRow> LadderStore::top(int count) {
    std::vector<SqlRow> rows;
    std::vector<PlayerRow> out;
    db_->run(std::string("SELECT ") + PLAYER_COLUMNS +
                 " FROM players WHERE matches > 0 ORDER BY rating DESC, name LIMIT " +
                 std::to_string(count),
             {}, &rows);
    for (const SqlRow& r : rows)
        out.push_back(playerOf(r));
    return out;
}

// Newest first; match_id settles the order of entries with the same time.
std::vector<HistoryRow> LadderStore::history(const std::string& name, int count) {
    std::vector<SqlRow> rows;
    std::vector<HistoryRow> out;
    db_->run("SELECT match_id, at, rating, deviation FROM rating_history WHERE name = $1 "
             "ORDER BY at DESC, match_id LIMIT " +
                 std::to_string(count),
             {name}, &rows);
    for (const SqlRow& r : rows)
        out.push_back(HistoryRow{r[0], toInt(r[1]), toReal(r[2]), toReal(r[3])});
    return out;
}

// One bound name serves both sides of the OR. No state is filtered out, so matches still being
// played are listed too.
std::vector<MatchRow> LadderStore::matchesOf(const std::string& name, int count) {
    std::vector<SqlRow> rows;
    std::vector<MatchRow> out;
    db_->run(std::string("SELECT ") + MATCH_COLUMNS +
                 " FROM matches WHERE green = $1 OR red = $1 ORDER BY created DESC, id LIMIT " +
                 std::to_string(count),
             {name}, &rows);
    for (const SqlRow& r : rows)
        out.push_back(matchOf(r));
    return out;
}

// Writes just the six columns known at pairing. Verdict fields set in m are not stored here; the
// schema's defaults stand until decide. An id already present breaks the primary key and gives
// false.
bool LadderStore::addMatch(const MatchRow& m) {
    return db_->run("INSERT INTO matches (id, green, red, arena, created, state) "
                    "VALUES ($1, $2, $3, $4, $5, $6)",
                    {m.id, m.green, m.red, m.arena, num(m.created), m.state});
}

bool LadderStore::match(const std::string& id, MatchRow& out) {
    std::vector<SqlRow> rows;
    if (!db_->run(std::string("SELECT ") + MATCH_COLUMNS + " FROM matches WHERE id = $1", {id},
                  &rows) ||
        rows.empty())
        return false;
    out = matchOf(rows[0]);
    return true;
}

// The new ratings and counts must be worked out beforehand: they are stored as given, not added to
// what is there. A null player is skipped, which is how a verdict without a rating change is
// recorded.
bool LadderStore::decide(const MatchRow& m, const PlayerRow* green, const PlayerRow* red) {
    if (!db_->script("BEGIN"))
        return false;
    bool ok = db_->run("UPDATE matches SET decided = $1, state = $2, winner = $3, reason = $4, "
                       "green_before = $5, green_after = $6, red_before = $7, red_after = $8, "
                       "recording = $9, green_recording = $10, red_recording = $11, updates = $12 "
                       "WHERE id = $13",
                       {num(m.decided), m.state, num(static_cast<std::int64_t>(m.winner)), m.reason,
                        num(m.greenBefore), num(m.greenAfter), num(m.redBefore), num(m.redAfter),
                        m.recording, m.greenRecording, m.redRecording, num(m.updates), m.id});
    // Once a statement has failed, ok keeps the other player from being written as well.
    for (const PlayerRow* p : {green, red}) {
        if (!ok || !p)
            continue;
        // The history's primary key is name and match id, so deciding one match twice for the same
        // player fails at the insert, and the rollback also takes back the ratings just written.
        ok = db_->run("UPDATE players SET rating = $1, deviation = $2, volatility = $3, "
                      "matches = $4, wins = $5, losses = $6, draws = $7, last_played = $8 "
                      "WHERE name = $9",
                      {num(p->rating.rating), num(p->rating.deviation), num(p->rating.volatility),
                       num(static_cast<std::int64_t>(p->matches)),
                       num(static_cast<std::int64_t>(p->wins)),
                       num(static_cast<std::int64_t>(p->losses)),
                       num(static_cast<std::int64_t>(p->draws)), num(m.decided), p->name}) &&
             db_->run(
                 "INSERT INTO rating_history (name, match_id, at, rating, deviation) "
                 "VALUES ($1, $2, $3, $4, $5)",
                 {p->name, m.id, num(m.decided), num(p->rating.rating), num(p->rating.deviation)});
    }
    // The match itself was updated in the same transaction, so it too returns to its earlier
    // state.
    if (!ok) {
        const std::string message = db_->error();
        db_->script("ROLLBACK");
        return false;
    }
    // Nothing is recorded until this succeeds, so its result is the answer.
    return db_->script("COMMIT");
}

// Paired matches are left out by state because their decided is still 0, which would be before any
// positive limit. Rows with no recordings left are skipped, so a match already cleared isn't
// returned again.
std::vector<std::string> LadderStore::expireRecordings(std::int64_t before) {
    std::vector<SqlRow> rows;
    std::vector<std::string> out;
    db_->run("SELECT id, recording, green_recording, red_recording FROM matches "
             "WHERE state <> 'held' AND state <> 'paired' AND decided < $1 AND "
             "(recording <> '' OR green_recording <> '' OR red_recording <> '')",
             {num(before)}, &rows);
    for (const SqlRow& r : rows) {
        // Columns 1 to 3 are the kept recording and the two sides' own. A name found in two of
        // them is returned twice.
        for (int i = 1; i <= 3; ++i)
            if (!r[i].empty())
                out.push_back(r[i]);
        db_->run("UPDATE matches SET recording = '', green_recording = '', red_recording = '' "
                 "WHERE id = $1",
                 {r[0]});
    }
    return out;
}

// The latest verdicts come first, and at most 100 of them.
std::vector<MatchRow> LadderStore::held() {
    std::vector<SqlRow> rows;
    std::vector<MatchRow> out;
    db_->run(std::string("SELECT ") + MATCH_COLUMNS +
                 " FROM matches WHERE state = 'held' ORDER BY decided DESC LIMIT 100",
             {}, &rows);
    for (const SqlRow& r : rows)
        out.push_back(matchOf(r));
    return out;
}
