/*
 * Gives the players tests a disposable folder, a logger whose output can be read back, and plain
 * copies of player records that can be compared and printed. A CapturedLog keeps its file inside a
 * PlayersFolder, so the folder must be declared first and still exist when entries are read. The
 * free functions turn the register's record pointers into values, or fill a register with known
 * results.
 */
#pragma once
// Temporary folders, file contents and log entries for the players tests.
#include "core/Logger.h"
#include "players/Scoreboard.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

class PlayersFolder {
  public:
    PlayersFolder() {
        char pattern[] = "/tmp/ferrovox-players-XXXXXX";
        // mkdtemp replaces the X characters in place, so pattern must be a writable array and
        // holds the real folder name afterwards. An empty path_ marks failure.
        path_ = mkdtemp(pattern) ? pattern : "";
    }
    ~PlayersFolder() {
        // Without this test a failed mkdtemp would run the command on an empty path. The recursive
        // delete is needed because busy folders are not empty.
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The temporary stream closes at the end of the statement, so the bytes can be read as soon as
    // this returns.
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    // A missing file also gives "", so use exists() where the difference matters.
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // True for folders and pipes as well as regular files.
    bool exists(const std::string& name) const {
        struct stat info;
        return ::stat(file(name).c_str(), &info) == 0;
    }
    // A folder that holds a file: nothing can be renamed over it.
    void makeBusyFolder(const std::string& name) const {
        ::mkdir(file(name).c_str(), 0755);
        write(name + "/keep", "x");
    }

  private:
    std::string path_;
};

// A logger writing into the folder; entries() gives "KIND text" for every
// entry after the start line, KIND one of MSG BEGIN OK FAILED ERROR.
class CapturedLog {
  public:
    explicit CapturedLog(const PlayersFolder& folder)
        : path_(folder.file("errorLog.txt")), logger_(std::make_unique<Logger>(path_, "Ferrovox")) {
    }
    // The logger stays owned by this object; do not delete the pointer or use it afterwards.
    Logger* get() { return logger_.get(); }
    std::vector<std::string> entries() const {
        std::vector<std::string> result;
        std::ifstream in(path_);
        std::string line;
        std::getline(in, line); // start line
        while (std::getline(in, line)) {
            // "HH:MM:SS " + 12 digits, then the 7-character marker.
            if (line.size() < 28)
                continue;
            // The time with its space takes 9 characters and the digits 12, so the marker fills
            // positions 21 to 27 and the text starts at 28. The length check above keeps substr
            // from throwing; a line of exactly 28 gives an empty text.
            const std::string marker = line.substr(21, 7);
            const std::string text = line.substr(28);
            result.push_back(kindOf(marker) + " " + text);
        }
        return result;
    }

  private:
    // The spaces around the brackets belong to the 7 characters compared. Any other marker counts
    // as MSG.
    static std::string kindOf(const std::string& marker) {
        if (marker == " [{..] ")
            return "BEGIN";
        if (marker == " [}ok] ")
            return "OK";
        if (marker == " [}!!] ")
            return "FAILED";
        if (marker == " [!!!] ")
            return "ERROR";
        return "MSG";
    }
    // Must stay declared before logger_, which is constructed from it.
    std::string path_;
    std::unique_ptr<Logger> logger_;
};

struct Counters {
    std::string name;
    std::uint32_t won, flawless, played;
    bool operator==(const Counters& o) const {
        return name == o.name && won == o.won && flawless == o.flawless && played == o.played;
    }
};

// Lets GoogleTest print 'J R ' 0/0/1 when a comparison fails; the quotes make trailing spaces
// visible.
inline std::ostream& operator<<(std::ostream& out, const Counters& c) {
    return out << "'" << c.name << "' " << c.won << "/" << c.flawless << "/" << c.played;
}

// Keeps the order of the list, so comparing the result also checks the sorting. The copies stay
// valid when the register changes later.
inline std::vector<Counters> contents(const std::vector<PlayerRecord*>& list) {
    std::vector<Counters> result;
    for (const PlayerRecord* r : list)
        result.push_back({r->name, r->gamesWon, r->flawlessVictories, r->gamesPlayed});
    return result;
}

inline std::vector<std::string> namesOf(const std::vector<PlayerRecord*>& list) {
    std::vector<std::string> names;
    for (const PlayerRecord* r : list)
        names.push_back(r->name);
    return names;
}

// Registers a player with the given results.
inline void addWithResults(Scoreboard& board, const std::string& name, std::uint32_t won,
                           std::uint32_t flawless, std::uint32_t played) {
    board.addPlayer(name);
    // The register may hold a changed name, as "J.R." becomes "J R", so the lookup must use that
    // form. The record found is used at once, so pass only names that addPlayer accepts.
    const std::string registered = registeredName(name);
    board.findPlayer(registered)->setFrom(registered, won, flawless, played);
}
