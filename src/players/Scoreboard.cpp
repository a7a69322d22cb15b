/*
 * Keeps the player records in a map ordered by name and moves them to and from a text file with
 * one record per line. Loading passes the stream to RecordReader, which parses field by field and
 * notes the line and reason of the first failure. Saving writes the records in rank order through
 * a writer function into an atomically replaced file. The lists handed out hold plain pointers
 * into the map, which remains the owner of the records.
 */
#include "players/Scoreboard.h"

#include "core/AtomicFile.h"
#include "core/Files.h"
#include "core/TextTrim.h"

#include <algorithm>
#include <cctype>
#include <cstring>

void PlayerRecord::setFrom(const std::string& newName, std::uint32_t won, std::uint32_t flawless,
                           std::uint32_t played) {
    gamesWon = won;
    flawlessVictories = flawless;
    gamesPlayed = played;
    name = trimmedCopy(newName);
    if (name.empty())
        name = "empty name";
}

namespace {
// Counters stop at their largest value instead of wrapping to 0.
void countUp(std::uint32_t& counter) {
    if (counter < UINT32_MAX)
        ++counter;
}
} // namespace

void PlayerRecord::recordWin(bool flawless) {
    // At the limit the whole match is dropped, win included, so wins do not go on rising while the
    // games stand still. The test is >= because a loaded file may hold a larger number.
    if (gamesPlayed >= MAX_GAMES_PLAYED)
        return;
    ++gamesPlayed;
    // The win counters need their own stop: a file may give them values up to the 32-bit maximum,
    // whatever the number of games.
    countUp(gamesWon);
    if (flawless)
        countUp(flawlessVictories);
}

void PlayerRecord::recordGame() {
    if (gamesPlayed >= MAX_GAMES_PLAYED)
        return;
    ++gamesPlayed;
}

// A winner of -1 equals neither index, so both sides get a plain game and flawless has no effect.
void countMatch(PlayerRecord* green, PlayerRecord* red, int winner, bool flawless) {
    PlayerRecord* players[2] = {green, red};
    for (int tank = 0; tank < 2; ++tank) {
        if (!players[tank])
            continue;
        if (tank == winner)
            players[tank]->recordWin(flawless);
        else
            players[tank]->recordGame();
    }
}

bool PlayerRecord::writeRecord(std::FILE* out) const {
    std::string field = name;
    // The reader ends a name at white space, so spaces are stored as dots. "CPU Ace" with 3 wins,
    // 1 flawless and 5 games becomes "3 1 5 CPU.Ace", with the name padded to 16 characters.
    std::replace(field.begin(), field.end(), ' ', '.');
    return std::fprintf(out, "%u %u %u %-16.16s\n", static_cast<unsigned>(gamesWon),
                        static_cast<unsigned>(flawlessVictories),
                        static_cast<unsigned>(gamesPlayed), field.c_str()) >= 0;
}

// Reads the fields of players-file lines ("%u %u %u %16s\n": three unsigned
// numbers, a name token of at most 16 characters that are not white space,
// then every white space character) and counts lines on the way, so that a
// failure can name its line and reason.
class RecordReader {
  public:
    // The stream stays the caller's; the reader does not close it.
    explicit RecordReader(std::FILE* in) : in_(in) {}

    // False when the record is incomplete or a field is bad; problem says why.
    bool read(PlayerRecord& record, LoadProblem& problem) {
        std::uint32_t counters[3] = {};
        skipSpace();
        // Failures are reported at the line where the record starts, even when its fields run on
        // to later lines.
        startLine_ = line_;
        // Looks one character ahead to tell an empty file from an incomplete record. loadFrom()
        // stops once a record ends at the end of the file, so it gets here at end of file only if
        // nothing was read before.
        const int first = next();
        back(first);
        if (first == EOF && !std::ferror(in_))
            return fail(problem, "the file holds no players");
        for (std::uint32_t& counter : counters) {
            skipSpace();
            if (!readCounter(counter, problem))
                return false;
        }
        skipSpace();
        std::string token;
        int c = next();
        while (c != EOF && !isSpace(c) &&
               token.size() < static_cast<std::size_t>(MAX_PLAYER_NAME)) {
            token.push_back(static_cast<char>(c));
            c = next();
        }
        // After 16 characters the loop stops with the 17th in c; if that is not white space, the
        // name is too long.
        if (c != EOF && !isSpace(c)) {
            back(c);
            return fail(problem, "the name is longer than 16 characters");
        }
        back(c);
        if (token.empty())
            return fail(problem, "the name is missing");
        if (token[0] == '\0')
            return fail(problem, "the name starts with a NUL byte"); // names nobody
        // Taking the trailing white space, blank lines included, is what lets loadFrom() see the
        // end of the file right after the last record.
        skipSpace();
        // The record is filled only after all fields have passed, so a failed read leaves it
        // unchanged.
        record.gamesWon = counters[0];
        record.flawlessVictories = counters[1];
        record.gamesPlayed = counters[2];
        record.name = token.c_str(); // the name ends at a NUL byte
        std::replace(record.name.begin(), record.name.end(), '.', ' ');
        return true;
    }

    // Skips a UTF-8 byte-order mark at the start; false when the start holds
    // only part of one (which no line can begin with).
    bool skipByteOrderMark(LoadProblem& problem) {
        int c = next();
        if (c != 0xEF) {
            back(c);
            return true;
        }
        // A partial mark is an error and is not put back, since the C library guarantees only one
        // character of pushback.
        if (next() == 0xBB && next() == 0xBF)
            return true;
        startLine_ = line_;
        return fail(problem, "it starts with bytes that are not a number");
    }

  private:
    static bool isSpace(int c) { return c != EOF && std::isspace(c); }

    int next() {
        int c = std::getc(in_);
        if (c == '\n')
            ++line_;
        return c;
    }
    void back(int c) {
        if (c == EOF)
            return;
        // Undoes the count made by next(), so a newline that is looked at and put back is counted
        // once.
        if (c == '\n')
            --line_;
        std::ungetc(c, in_);
    }
    void skipSpace() {
        int c;
        do
            c = next();
        while (isSpace(c));
        back(c);
    }
    bool fail(LoadProblem& problem, const std::string& reason) {
        problem.line = startLine_;
        problem.reason = reason;
        return false;
    }
    // An unsigned decimal number (an optional '+' before it) that fits 32 bits.
    bool readCounter(std::uint32_t& counter, LoadProblem& problem) {
        int c = next();
        if (c == '-') {
            back(c);
            return fail(problem, "a counter is negative");
        }
        // After a plus sign a digit must follow: "+7" reads as 7 and "+-7" fails.
        if (c == '+')
            c = next();
        if (c == EOF)
            return fail(problem, "the line ends before its three counters and name");
        if (!std::isdigit(c)) {
            back(c);
            return fail(problem, "a counter is not a number");
        }
        std::uint64_t value = 0;
        bool tooLarge = false;
        while (c != EOF && std::isdigit(c)) {
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
            // Clamping at each step keeps the 64-bit value from overflowing however many digits
            // follow: the largest step is 4294967295 * 10 + 9. The remaining digits are still
            // consumed before the failure is reported.
            if (value > UINT32_MAX) {
                tooLarge = true;
                value = UINT32_MAX;
            }
            c = next();
        }
        back(c);
        if (tooLarge)
            return fail(problem, "a counter is larger than 4294967295");
        counter = static_cast<std::uint32_t>(value);
        return true;
    }

    std::FILE* in_;
    int line_ = 1;
    int startLine_ = 1;
};

// Reads one record from the current position and also takes the white space after it; the reason
// for a failure is dropped.
bool PlayerRecord::readRecord(std::FILE* in) {
    RecordReader reader(in);
    LoadProblem problem;
    return reader.read(*this, problem);
}

// This order also decides which names are the same key. Letter case counts, so "Bob" and "bob" are
// two players, and "Z" sorts before "a".
bool Scoreboard::ByteOrder::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    const int c = std::memcmp(a.data(), b.data(), n); // memcmp compares unsigned bytes
    if (c != 0)
        return c < 0;
    return a.size() < b.size();
}

bool compareByName(const PlayerRecord& a, const PlayerRecord& b) {
    return Scoreboard::nameLess(a.name, b.name);
}

// Three wins with one flawless score 3 + 2 = 5 and rank above four plain wins. Equal scores fall
// back to the name.
bool compareByRank(const PlayerRecord& a, const PlayerRecord& b) {
    if (a.rankScore() != b.rankScore())
        return a.rankScore() > b.rankScore();
    return compareByName(a, b);
}

bool Scoreboard::nameLess(const std::string& a, const std::string& b) {
    return ByteOrder()(a, b);
}

std::string registeredName(const std::string& typed) {
    std::string name = typed;
    // Dots are replaced before the trimming, so those at the ends vanish too: "J.R." becomes "J R
    // " and then "J R".
    std::replace(name.begin(), name.end(), '.', ' ');
    PlayerRecord record;
    record.setFrom(name, 0, 0, 0);
    return record.name;
}

bool Scoreboard::addPlayer(const std::string& name) {
    auto record = std::make_unique<PlayerRecord>();
    record->setFrom(registeredName(name), 0, 0, 0);
    const std::string key = record->name;
    // emplace() does nothing when the key exists, so a taken name gives false and the old record
    // keeps its results. The key equals the record's name, and lookups depend on the two staying
    // equal.
    return records_.emplace(key, std::move(record)).second;
}

// The name must match the key exactly, as no dots or spaces are tidied here. The record is
// destroyed, so pointers to it from earlier lists or findPlayer() must not be used afterwards.
bool Scoreboard::removePlayer(const std::string& name) {
    return records_.erase(name) == 1;
}

PlayerRecord* Scoreboard::findPlayer(const std::string& name) {
    auto it = records_.find(name);
    return it == records_.end() ? nullptr : it->second.get();
}

void Scoreboard::clear() {
    records_.clear();
}

std::vector<PlayerRecord*> Scoreboard::playersByName() {
    std::vector<PlayerRecord*> list;
    list.reserve(records_.size());
    for (auto& entry : records_)
        list.push_back(entry.second.get());
    // The map already holds name order; the sort keeps the rule in one place.
    std::stable_sort(list.begin(), list.end(), [](const PlayerRecord* a, const PlayerRecord* b) {
        return compareByName(*a, *b);
    });
    return list;
}

std::vector<PlayerRecord*> Scoreboard::rankedPlayers() {
    std::vector<PlayerRecord*> list = playersByName();
    std::stable_sort(list.begin(), list.end(), [](const PlayerRecord* a, const PlayerRecord* b) {
        return compareByRank(*a, *b);
    });
    return list;
}

bool Scoreboard::load(const char* path, LoadProblem* problem) {
    std::string reason;
    std::FILE* in = openFileToRead(path, PLAYERS_FILE_MAX_BYTES, &reason);
    if (!in) {
        if (problem)
            *problem = LoadProblem{0, reason};
        return false;
    }
    bool ok = loadFrom(in, problem);
    std::fclose(in);
    return ok;
}

// The register is emptied first. When a later record is bad, those read before it stay in,
// although the result is false.
bool Scoreboard::loadFrom(std::FILE* in, LoadProblem* problem) {
    clear();
    LoadProblem found;
    RecordReader reader(in);
    bool ok = false;
    if (!reader.skipByteOrderMark(found)) {
        if (problem)
            *problem = found;
        return false;
    }
    for (;;) {
        auto record = std::make_unique<PlayerRecord>();
        if (!reader.read(*record, found)) {
            // A read error looks like a record that ends early, so the parser's reason is replaced
            // here.
            if (std::ferror(in))
                found.reason = "the file cannot be read";
            if (problem)
                *problem = found;
            break;
        }
        const std::string key = record->name;
        records_.emplace(key, std::move(record)); // a repeated name keeps the first line
        // A read error in the trailing white space does not set the end-of-file flag, so the loop
        // goes round again and the next read reports the failure.
        if (std::feof(in)) {
            ok = true;
            break;
        }
    }
    return ok;
}

namespace {
// RecordWriter is a plain function pointer, which cannot hold a member function, so this wraps
// writeRecord().
bool writeWithRecord(const PlayerRecord& record, std::FILE* out) {
    return record.writeRecord(out);
}
} // namespace

bool Scoreboard::save(const char* path) {
    return save(path, &writeWithRecord);
}

bool Scoreboard::save(const char* path, RecordWriter writer) {
    return writeFileAtomically(path, [this, writer](std::FILE* out) {
        // The first record that fails to write ends the loop, and the false result makes the save
        // fail.
        for (const PlayerRecord* record : rankedPlayers())
            if (!writer(*record, out))
                return false;
        return true;
    });
}
