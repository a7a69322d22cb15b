/*
 * Writes the log by reopening the file for each line: the constructor empties it, and all later
 * lines are appended. finish() and the destructor share the atomic flag finished_, which also
 * makes log() drop later entries. When the file cannot be opened, the line is lost and the caller
 * is not told.
 */
#include "core/Logger.h"

#include "core/Files.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {
// Captured during static initialisation, i.e. as the process starts.
const std::chrono::steady_clock::time_point processStart = std::chrono::steady_clock::now();
} // namespace

Logger::Logger(std::string fileName, std::string programName)
    : fileName_(std::move(fileName)), programName_(std::move(programName)) {
    writeDateLine(FileMode::Write, "' log started");
}

Logger::~Logger() {
    finish();
}

void Logger::finish() {
    // exchange sets the flag and returns its old value in one step, so when two threads arrive
    // together only one writes the line.
    if (!finished_.exchange(true))
        writeDateLine(FileMode::Append, "' log finished");
}

const char* Logger::marker(int kind) {
    switch (kind) {
    case LOG_BEGIN:
        return " [{..] ";
    case LOG_OK:
        return " [}ok] ";
    case LOG_FAILED:
        return " [}!!] ";
    case LOG_ERROR:
        return " [!!!] ";
    default:
        return " [msg] ";
    }
}

unsigned long Logger::elapsedMilliseconds() {
    auto d = std::chrono::steady_clock::now() - processStart;
    return static_cast<unsigned long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

void Logger::writeDateLine(FileMode mode, const char* closing) {
    // Only a regular file is written: a named pipe in its place would hold
    // the game before its window ever appears.
    FILE* f = openRegularFile(fileName_.c_str(), mode);
    if (!f)
        return;
    // Stays empty when the local time cannot be had; the line is then written without a date.
    char date[64] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(date, sizeof date, "%d.%m.%Y %H:%M:%S", &local);
    // closing starts with the quote mark that ends the program name.
    std::string line = std::string(date) + " [msg] '" + programName_ + closing;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

void Logger::log(int kind, const std::string& text) {
    if (finished_.load())
        return;
    FILE* f = openRegularFile(fileName_.c_str(), FileMode::Append);
    if (!f)
        return;
    char stamp[64] = "";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local))
        std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &local);
    char millis[32];
    // Pads with zeros to twelve digits, so 1234 becomes 000000001234 and the markers line up.
    std::snprintf(millis, sizeof millis, "%12.12lu", elapsedMilliseconds());
    std::string line = std::string(stamp) + millis + marker(kind) + text;
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}
