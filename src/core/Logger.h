#pragma once
// The game's plain-text log ("errorLog.txt"): one line per entry, the file
// opened and closed for every entry so it is complete up to the last one.
#include "core/Files.h"

#include <atomic>
#include <string>

enum LogKind {
    LOG_MSG = 0,
    LOG_BEGIN = 1,
    LOG_OK = 2,
    LOG_FAILED = 3,
    LOG_ERROR = 4,
};

class Logger {
  public:
    // Writes the start line (truncating the file).
    Logger(std::string fileName, std::string programName);
    // Writes the finish line.
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Appends one entry; silently dropped when the file cannot be opened, or
    // once the finish line is written.
    void log(int kind, const std::string& text);
    // Writes the finish line now (once; the destructor then writes nothing),
    // for a process that must end without unwinding. May be called from
    // another thread than the one that logs.
    void finish();

    const std::string& fileName() const { return fileName_; }

    // The marker written for an entry kind (unknown kinds use the message marker).
    static const char* marker(int kind);
    // Milliseconds since the process started.
    static unsigned long elapsedMilliseconds();

  private:
    void writeDateLine(FileMode mode, const char* closing);
    std::string fileName_;
    std::string programName_;
    std::atomic<bool> finished_{false};
};

// Logs through an optional logger: every call site may hold no logger at all.
inline void logTo(Logger* logger, int kind, const std::string& text) {
    if (logger)
        logger->log(kind, text);
}
