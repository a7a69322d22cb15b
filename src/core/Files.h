#pragma once
// Opening the game's files without ever blocking. Every file the game reads or
// writes goes through here: a named pipe, a device, a socket or a folder where
// a file belongs is refused at once, with a reason, exactly like a file that
// cannot be opened, so the game never waits on a pipe that nobody writes to.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

enum class FileMode {
    Read,   // an existing file, from its start
    Write,  // created when missing, emptied when it exists
    Append, // created when missing, written at its end
};

// Opens path when it is a regular file (following symbolic links); otherwise
// returns null and, when reason is given, says why in a few words ("it is a
// named pipe, not a regular file", "it does not exist", "permission denied").
std::FILE* openRegularFile(const char* path, FileMode mode, std::string* reason = nullptr);

// The most bytes the game reads from each kind of file; a larger file is
// refused unread, as a pipe is, so a stray huge file costs neither time nor
// memory.
constexpr std::size_t SETTINGS_FILE_MAX_BYTES = 1u << 20; // constants.cfg, controls.cfg, ...
constexpr std::size_t ARENA_FILE_MAX_BYTES = 1u << 20;    // maps/*.txt
constexpr std::size_t TEXT_FILE_MAX_BYTES = 4u << 20;     // the manual
constexpr std::size_t PLAYERS_FILE_MAX_BYTES = 16u << 20; // players.fvs
constexpr std::size_t DATA_FILE_MAX_BYTES = 16u << 20;    // images and sounds
constexpr std::size_t SCRIPT_FILE_MAX_BYTES = 64u << 20;  // the runner's key scripts

// Reads the whole of a file opened the safe way (never waiting on it) when it
// holds at most maxBytes; a larger one is refused ("it holds more than 1 MB,
// more than is read from such a file") without reading past maxBytes + 1.
// False with the reason when it cannot be read.
bool readRegularFile(const char* path, std::size_t maxBytes, std::string& bytes,
                     std::string* reason = nullptr);
// The same bytes as a stream to read from (held in memory: however the file
// changes meanwhile, a reader gets no more than maxBytes); null with the
// reason when the file cannot be read. Close it with fclose.
std::FILE* openFileToRead(const char* path, std::size_t maxBytes, std::string* reason = nullptr);

// Whether path is a regular file of at most maxBytes that can be opened for
// reading, checked the same way without keeping it open (for loaders that
// open files themselves).
bool isReadableRegularFile(const char* path, std::size_t maxBytes, std::string* reason = nullptr);

// Whether the reason means only that the file is not there.
bool isMissingReason(const std::string& reason);

// The short line a player is shown when a file of the game could not be
// written: "! - NAME was not saved: REASON - !" (the reason may be empty),
// made in English as the log writes it.
std::string unwrittenLine(const std::string& fileName, const std::string& reason);
// That line in the game's language (any other text as it is).
std::string shownUnwrittenLine(const std::string& line);

// Whether an open settings file is as good as missing: it holds nothing but
// white space, or it is the game's own file cut short (it begins with
// `header`, or with a part of it, and does not end with a line end), as a
// write on a full disk leaves it. The file is read from its start again afterwards.
bool settingsFileCutShort(std::FILE* in, const std::string& header);

// The names in folder that end with suffix (case-sensitive), byte for byte as
// the file system holds them, in the order the folder lists them; folders and
// hidden entries whose names match are included. Empty when the folder cannot
// be read.
std::vector<std::string> listFolder(const char* folder, const char* suffix);

// Holds an exclusive lock on a folder for as long as it lives, so a second
// copy of the game in the same folder can tell that one already runs there.
class FolderLock {
  public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    enum class Result {
        Locked,        // this process holds the lock now
        HeldElsewhere, // another process holds it
        Unavailable,   // the folder cannot be locked (the game runs unlocked)
    };
    Result lock(const char* folder);
    void unlock();

  private:
    int fd_ = -1;
};
