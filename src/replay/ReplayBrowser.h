#pragma once
// The Replays screen's decisions, without the library: the list of recorded
// matches (newest first, one line each), the selection and the rows shown,
// what ESC and ENTER do (DEL does nothing here: recordings are pruned by the
// library, never by hand), and the messages for a recording that cannot be
// read. Playing the chosen one is the shell's.
#include "core/KeyEdges.h"
#include "replay/Replay.h"

#include <string>
#include <vector>

// Rows of the list shown at once, and the characters of a line: a longer
// line is cut there with a mark at its end.
constexpr int REPLAY_LIST_ROWS = 30;
constexpr int REPLAY_LINE_CHARS = 90;

// One list line: "2026-12-14 21:30  rock_maze  Alice vs Bob  Alice wins", or
// the file's name with "(cannot be read)"; at most REPLAY_LINE_CHARS.
std::string replayListLine(const std::string& file, const Replay& replay,
                           const ReplayReadResult& read);

class ReplayBrowser {
  public:
    // The recordings of folder, each read once for its line.
    explicit ReplayBrowser(const std::string& folder);
    // Given files and their lines (the tests').
    ReplayBrowser(const std::string& folder, std::vector<std::string> files,
                  std::vector<std::string> lines);

    struct Pass {
        bool draw = false;  // draw the list (selected(), top())
        bool leave = false; // ESC was released
        bool play = false;  // ENTER chose a recording: see choose()
    };
    // When the screen opens, with the keys as they are.
    void open(const ScreenKeys& keys);
    Pass pass(const ScreenKeys& keys);

    // The chosen recording read afresh. False when it cannot be read: message
    // is what the player is told and logLine what the log says.
    bool choose(Replay& replay, std::string& message, std::string& logLine) const;
    // After the playback or the message: the keys count afresh and the list
    // is drawn again.
    void returned(const ScreenKeys& keys);

    const std::vector<std::string>& files() const { return files_; }
    const std::vector<std::string>& lines() const { return lines_; }
    int selected() const { return selected_; }
    int top() const { return top_; }

  private:
    std::string folder_;
    std::vector<std::string> files_;
    std::vector<std::string> lines_;
    int selected_ = 0;
    int top_ = 0;
    bool draw_ = true;
    KeyEdges keys_;
};
