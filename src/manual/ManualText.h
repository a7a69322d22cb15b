#pragma once
// The manual text and the viewer's page rules, without the library.
#include "core/KeyEdges.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int MANUAL_PAGE_LINES = 45;
// fgets buffer for one piece of a line: 249 characters and the terminator.
constexpr int MANUAL_PIECE_BUFFER = 250;

enum class ManualReadResult { Ok, CannotOpen, NoLines };

// Reads the manual afresh: each line (or each 249-character piece of a longer
// one) without its trailing "\n", "\r" and "\f" characters; reaching the end of
// the file on a read adds a line holding a single space.
// Only a regular file is opened; reason (when given) says why one could not be.
ManualReadResult readManual(const char* path, std::vector<std::string>& lines,
                            std::string* reason = nullptr);
// The same from a stream that is already open (left open).
ManualReadResult readManualFrom(std::FILE* in, std::vector<std::string>& lines);

// The manual's file in the data folder: "readme.txt" in English, and
// "readme.<code>.txt" in another language ("readme.de.txt"); the viewer
// shows the English one when the language's own is missing.
constexpr const char* ENGLISH_MANUAL = "readme.txt";
std::string manualFileName(const std::string& language);

// Removes every "\n", "\r" and "\f" from the end of a line.
void stripLineEnd(std::string& line);

// Keys of one pass of the viewer: UP and DOWN count while held, the others by
// their edges.
using ManualKeys = ScreenKeys;

// One visit of the viewer: the first shown line and the key edges.
class ManualViewer {
  public:
    explicit ManualViewer(int lineCount) : lineCount_(lineCount) {}

    struct Pass {
        bool draw = false;  // draw the page at top()
        bool leave = false; // ESC was released
    };
    Pass pass(const ManualKeys& keys);

    int top() const { return top_; }

  private:
    int lineCount_;
    int top_ = 0;
    int lastDrawnTop_ = -1;
    KeyEdges keys_;
};
