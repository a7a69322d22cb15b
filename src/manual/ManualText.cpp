/*
 * Loads the manual as a list of stripped lines and moves a 45-line window over it. The viewer
 * works from the line count alone: each pass turns the sampled keys into a new top line and tells
 * the caller whether to redraw or leave.
 */
#include "manual/ManualText.h"

#include "core/Files.h"

#include <algorithm>
#include <cstdio>

void stripLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == '\f'))
        line.pop_back();
}

ManualReadResult readManual(const char* path, std::vector<std::string>& lines,
                            std::string* reason) {
    lines.clear();
    std::FILE* in = openFileToRead(path, TEXT_FILE_MAX_BYTES, reason);
    if (!in)
        return ManualReadResult::CannotOpen;
    ManualReadResult result = readManualFrom(in, lines);
    std::fclose(in);
    return result;
}

ManualReadResult readManualFrom(std::FILE* in, std::vector<std::string>& lines) {
    lines.clear();
    char piece[MANUAL_PIECE_BUFFER];
    while (!std::feof(in)) {
        if (std::fgets(piece, MANUAL_PIECE_BUFFER, in)) {
            std::string line(piece);
            stripLineEnd(line);
            lines.push_back(line);
        } else if (std::feof(in)) {
            // Reached when the last line ended in a newline, and for an empty file, which
            // therefore gives Ok with one line.
            lines.push_back(" ");
        } else {
            break; // a read error (a folder, a failing disk) ends the text
        }
    }
    return lines.empty() ? ManualReadResult::NoLines : ManualReadResult::Ok;
}

ManualViewer::Pass ManualViewer::pass(const ManualKeys& keys) {
    Pass result;
    keys_.sample(keys);

    const int last = lineCount_ - 1;
    if (keys_.released(&ManualKeys::esc))
        result.leave = true;
    if (keys.down && top_ <= last)
        ++top_;
    if (keys.up && top_ > 0)
        --top_;
    if (keys_.pressed(&ManualKeys::pgDn))
        top_ = std::min(top_ + MANUAL_PAGE_LINES, lineCount_);
    if (keys_.pressed(&ManualKeys::pgUp))
        top_ = std::max(top_ - MANUAL_PAGE_LINES, 0);
    if (keys_.pressed(&ManualKeys::end))
        top_ = last;
    if (keys_.pressed(&ManualKeys::home))
        top_ = 0;
    // With 100 lines and the top at 60, PgDn gives 100, this cuts it to 99, and the next step
    // pulls it back to 55 so the page stays full.
    if (top_ > last)
        top_ = last;
    if (lineCount_ - top_ < MANUAL_PAGE_LINES)
        top_ = std::max(lineCount_ - MANUAL_PAGE_LINES, 0);

    // lastDrawnTop_ starts at -1, which top_ cannot be here, so the first pass asks for a drawing.
    if (top_ != lastDrawnTop_) {
        result.draw = true;
        lastDrawnTop_ = top_;
    }
    return result;
}

std::string manualFileName(const std::string& language) {
    if (language.empty() || language == "en" || language.find('/') != std::string::npos)
        return ENGLISH_MANUAL;
    return "readme." + language + ".txt";
}
