#include "players/Scoreboard.h"

#include "core/AtomicFile.h"
#include <algorithm>
#include <cstring>

void PlayerRecord::setFrom(const std::string& newName, std::uint32_t won, std::uint32_t flawless,
                           std::uint32_t played) {
    gamesWon = won;
    flawlessVictories = flawless;
    gamesPlayed = played;
    const std::size_t first = newName.find_first_not_of(' ');
    if (first == std::string::npos) {
        name = "empty name";
        return;
    }
    const std::size_t last = newName.find_last_not_of(' ');
    name = newName.substr(first, last - first + 1);
}

void PlayerRecord::recordWin(bool flawless) {
    if (gamesPlayed >= MAX_GAMES_PLAYED)
        return;
    ++gamesPlayed;
    ++gamesWon;
    if (flawless)
        ++flawlessVictories;
}

void PlayerRecord::recordGame() {
    if (gamesPlayed >= MAX_GAMES_PLAYED)
        return;
    ++gamesPlayed;
}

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
    std::replace(field.begin(), field.end(), ' ', '.');
    return std::fprintf(out, "%u %u %u %-16.16s\n", static_cast<unsigned>(gamesWon),
                        static_cast<unsigned>(flawlessVictories),
                        static_cast<unsigned>(gamesPlayed), field.c_str()) >= 0;
}

bool PlayerRecord::readRecord(std::FILE* in) {
    unsigned won = 0, flawless = 0, played = 0;
    char token[MAX_PLAYER_NAME + 1] = "";
    if (std::fscanf(in, "%u %u %u %16s\n", &won, &flawless, &played, token) != 4)
        return false;
    if (token[0] == '\0')
        return false; // a token that starts with a NUL byte names nobody
    gamesWon = won;
    flawlessVictories = flawless;
    gamesPlayed = played;
    name = token;
    std::replace(name.begin(), name.end(), '.', ' ');
    return true;
}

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

bool compareByRank(const PlayerRecord& a, const PlayerRecord& b) {
    if (a.rankScore() != b.rankScore())
        return a.rankScore() > b.rankScore();
    return compareByName(a, b);
}

bool Scoreboard::nameLess(const std::string& a, const std::string& b) {
    return ByteOrder()(a, b);
}

bool Scoreboard::addPlayer(const std::string& name) {
    auto record = std::make_unique<PlayerRecord>();
    record->setFrom(name, 0, 0, 0);
    const std::string key = record->name;
    return records_.emplace(key, std::move(record)).second;
}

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

bool Scoreboard::load(const char* path) {
    std::FILE* in = std::fopen(path, "r");
    if (!in)
        return false;
    bool ok = loadFrom(in);
    std::fclose(in);
    return ok;
}

bool Scoreboard::loadFrom(std::FILE* in) {
    clear();
    bool ok = false;
    for (;;) {
        auto record = std::make_unique<PlayerRecord>();
        if (!record->readRecord(in))
            break;
        const std::string key = record->name;
        records_.emplace(key, std::move(record)); // a repeated name keeps the first line
        if (std::feof(in)) {
            ok = true;
            break;
        }
    }
    return ok;
}

namespace {
bool writeWithRecord(const PlayerRecord& record, std::FILE* out) {
    return record.writeRecord(out);
}
} // namespace

bool Scoreboard::save(const char* path) {
    return save(path, &writeWithRecord);
}

bool Scoreboard::save(const char* path, RecordWriter writer) {
    return writeFileAtomically(path, [this, writer](std::FILE* out) {
        for (const PlayerRecord* record : rankedPlayers())
            if (!writer(*record, out))
                return false;
        return true;
    });
}
