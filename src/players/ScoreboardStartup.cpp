/*
 * Reads the register of players at start-up, fills it up until two people are in it, and later
 * saves or rereads it, reporting to the log. A failed load runs in a fixed order: the old file is
 * kept under a backup name, the register is emptied, two default players are added, and only then
 * may the file be written again. The register belongs to the caller, so after a failed write the
 * game can play on with what is in memory.
 */
#include "players/ScoreboardStartup.h"

#include "core/AtomicFile.h"
#include "core/Files.h"
#include "core/Translate.h"
#include "players/ComputerPlayers.h"

#include <cctype>
#include <cstdio>
#include <sys/stat.h>

const char* const SCOREBOARD_SAVE_ERROR_MESSAGE =
    N_("! - error saving scoreboard changes to file - !");
const char* const SCOREBOARD_READ_ERROR_MESSAGE =
    N_("! - error reading expected Scoreboard file: \"players.fvs\" - !");

namespace {

const char* const DEFAULT_PLAYER_ONE = "Player One";
const char* const DEFAULT_PLAYER_TWO = "Player Two";

bool onlyWhiteSpace(const std::string& bytes) {
    // The bytes are taken as unsigned char because std::isspace is undefined for negative values
    // other than EOF. Empty input passes as blank.
    for (unsigned char c : bytes)
        if (!std::isspace(c))
            return false;
    return true;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// lstat does not follow links, so a symbolic link whose target is gone still counts as taken and
// its name is not handed out for a backup.
bool pathTaken(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Keeps an existing players file that could not be read under a backup name
// that no older backup holds. Returns whether the file may now be replaced;
// `kept` gets the backup's name when one was made.
bool keepUnreadableFile(const std::string& path, Logger* log, std::string& kept) {
    kept.clear();
    if (!pathTaken(path))
        return true; // nothing there to keep
    const std::string backup = backupName(path, pathTaken);
    std::string bytes;
    bool done = false;
    // A copy is tried first, which leaves the original in place until the save of the default
    // players replaces it.
    if (readRegularFile(path.c_str(), PLAYERS_FILE_MAX_BYTES, bytes)) {
        if (onlyWhiteSpace(bytes))
            return true; // nothing worth keeping
        done = writeFileAtomically(backup, bytes);
    }
    if (!done) // the file cannot be read or copied: move it aside instead
        done = std::rename(path.c_str(), backup.c_str()) == 0;
    if (done) {
        kept = baseName(backup);
        logTo(log, LOG_MSG, "kept the unreadable players file as \"" + kept + "\".");
    } else {
        logTo(log, LOG_ERROR,
              "could not keep the unreadable players file as \"" + baseName(backup) +
                  "\"; it will not be replaced.");
    }
    // False makes startScoreboard skip its save of the default players, leaving the only copy of
    // the file where it is.
    return done;
}

// The people in the register: a computer opponent's record (written once it
// has played) is no player to start with.
std::size_t playerCount(Scoreboard& board) {
    std::size_t n = 0;
    for (const PlayerRecord* r : board.playersByName())
        if (!isComputerPlayerName(r->name))
            ++n;
    return n;
}

} // namespace

std::string backupName(const std::string& path,
                       const std::function<bool(const std::string&)>& taken) {
    std::string name = path + ".bak";
    // With players.fvs.bak and players.fvs.bak.1 taken, the loop tries those two and returns
    // players.fvs.bak.2; the plain .bak has no number, so counting starts at 1.
    for (int n = 1; taken(name); ++n)
        name = path + ".bak." + std::to_string(n);
    return name;
}

std::string loadProblemText(const std::string& fileName, const LoadProblem& problem) {
    if (problem.line <= 0)
        return "\"" + fileName + "\": " + problem.reason;
    return "\"" + fileName + "\" line " + std::to_string(problem.line) + ": " + problem.reason;
}

bool startScoreboard(Scoreboard& board, Logger* log, const std::string& path,
                     std::vector<PlayerRecord*>& playersByName, std::string& greenPlayerName,
                     std::string& redPlayerName, std::string* message) {
    bool quit = false;
    if (message)
        message->clear();
    logTo(log, LOG_MSG, "trying to read Scoreboard from file: \"players.fvs\"...");
    LoadProblem problem;
    bool ok = board.load(path.c_str(), &problem);
    if (ok) {
        logTo(log, LOG_MSG, "Scoreboard file successfully read.");
    } else {
        // Asked before keepUnreadableFile runs, since that may rename the file away and make it
        // look as if there had never been one.
        const bool existed = pathTaken(path);
        // No file yet (a first start) is a note: the default players follow.
        if (existed)
            logTo(log, LOG_ERROR, "error reading expected Scoreboard file: \"players.fvs\"");
        else
            logTo(log, LOG_MSG, "no players file yet: the default players are made.");
        if (existed)
            logTo(log, LOG_MSG, loadProblemText(baseName(path), problem));
        std::string kept;
        const bool mayReplace = keepUnreadableFile(path, log, kept);
        // Neither branch is taken for a missing or blank file: nothing was kept, yet replacing is
        // allowed, so the message stays empty.
        if (message && !kept.empty())
            *message = fillIn(tr("! - \"%1$s\" could not be read; it was kept as \"%2$s\" - !"),
                              {baseName(path), kept});
        else if (message && !mayReplace)
            *message =
                fillIn(tr("! - \"%s\" could not be read and could not be kept as a backup - !"),
                       {baseName(path)});
        logTo(log, LOG_BEGIN, "creating default players...");
        board.clear();
        ok = board.addPlayer(DEFAULT_PLAYER_ONE);
        if (ok)
            ok = board.addPlayer(DEFAULT_PLAYER_TWO);
        if (ok) {
            logTo(log, LOG_OK, "default players successfully created.");
            logTo(log, LOG_BEGIN, "saving default players to \"players.fvs\"...");
            // The order of the test matters: a file that could not be kept is not passed to
            // save(), and the game goes on from memory.
            if (mayReplace && board.save(path.c_str()))
                logTo(log, LOG_OK, "default players successfully saved.");
            else
                logTo(log, LOG_FAILED,
                      "default players could not be saved but I will use players in memory.");
        } else {
            logTo(log, LOG_FAILED, "creating default players failed.");
            quit = true;
        }
    }
    if (!ok)
        return quit;

    bool repaired = false;
    // A file holding only Ann gains Player One and stops there; one holding only Player One fails
    // the first add and gains Player Two; an empty register gains both. The first add's result is
    // ignored because the recount decides.
    if (playerCount(board) < 2) {
        logTo(log, LOG_BEGIN,
              "there were not at least two players available, creating additional players...");
        board.addPlayer(DEFAULT_PLAYER_ONE); // fails when "Player One" is the one player
        if (playerCount(board) < 2)
            ok = board.addPlayer(DEFAULT_PLAYER_TWO);
        if (playerCount(board) >= 2) {
            repaired = true;
            logTo(log, LOG_OK, "additionally needed players(s) created successfully.");
        }
    }
    if (!ok || playerCount(board) < 2) {
        logTo(log, LOG_FAILED, "giving up on trying to create players. sorry. goodbye.");
        return true;
    }
    if (repaired) {
        logTo(log, LOG_BEGIN, "saving fixed players file...");
        if (board.save(path.c_str()))
            logTo(log, LOG_OK, "fixed players file saved.");
        else
            logTo(log, LOG_FAILED, "failed to save fixed players file.");
    }
    playersByName = board.playersByName();
    // The tanks go to the first two people by name.
    const std::vector<PlayerRecord*> listed = playersWithComputers(board);
    // Both indices rely on the return above for fewer than two people.
    greenPlayerName = listed[0]->name;
    redPlayerName = listed[1]->name;
    return false;
}

bool saveScoreboardReported(Scoreboard& board, Logger* log, const std::string& path,
                            const std::function<void(const std::string&)>& showMessage) {
    if (board.save(path.c_str())) {
        logTo(log, LOG_MSG, "Scoreboard saved to \"players.fvs\" after changes.");
        return true;
    }
    // The test lets callers pass an empty std::function, which would throw std::bad_function_call
    // if called.
    if (showMessage)
        showMessage(tr(SCOREBOARD_SAVE_ERROR_MESSAGE));
    logTo(log, LOG_ERROR, "Failed to save Scoreboard to \"players.fvs\" after changes.");
    return false;
}

bool reloadForScores(Scoreboard& board, Logger* log, const std::string& path,
                     std::vector<PlayerRecord*>& playersByRank) {
    // Read into a fresh register so that a failed read leaves the players in
    // memory untouched; a later save then cannot write a truncated register.
    Scoreboard fresh;
    // A file that loads but holds nobody counts as a failure too, so it cannot wipe the players in
    // memory.
    const bool ok = fresh.load(path.c_str()) && !fresh.playersByName().empty();
    if (ok)
        board = std::move(fresh);
    // Listed after the assignment, so the list describes the register now held, be it the fresh
    // one or the old one.
    playersByRank = board.rankedPlayers();
    if (!ok)
        logTo(log, LOG_ERROR, "error reading expected Scoreboard file: \"players.fvs\"");
    return ok;
}
