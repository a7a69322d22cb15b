// pack_text: checks the hand-written text data and copies it into the game
// folder, so a broken arena or manual line stops the build.
//   pack_text arenas <maps folder> <arena file>...
//   pack_text manual <readme path> <manual source>
#include "core/TextGlyphs.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int COLUMNS = 25;
constexpr int ROWS = 19;
constexpr std::size_t MANUAL_WIDTH = 80;

// Fills text with the exact bytes, for copying, and lines with the same content split at each
// newline, for checking. Lines are appended, so pass an empty vector. Binary mode keeps a carriage
// return as part of its line, which makes a 25-character row 26 long and fails the arena check.
bool readLines(const std::string& path, std::string& text, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    std::string line;
    std::istringstream split(text);
    while (std::getline(split, line)) {
        lines.push_back(line);
    }
    return true;
}

bool copyText(const std::string& text, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "maps/one.txt" gives "one.txt"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An arena: a header with "#ferrovoxmap", then 19 rows of 25 tile characters
// with exactly one green ('X') and one red ('Y') start cell, both on open
// ground with open ground around them; after a blank line, a free note.
bool checkArena(const std::string& path, const std::vector<std::string>& lines) {
    // Reports the reason and returns false, so that each check can end the function in one
    // statement.
    auto fail = [&](const std::string& why) {
        std::cerr << path << ": " << why << "\n";
        return false;
    };
    // The empty test must come first, since lines[0] needs a line. Only the first 28 characters
    // count: the 12-character marker has to start at index 16 or earlier.
    if (lines.empty() || lines[0].substr(0, 28).find("#ferrovoxmap") == std::string::npos) {
        return fail("the first line must contain #ferrovoxmap");
    }
    // The rows follow the header directly; the game ignores what comes after
    // them, which holds a note about the arena.
    if (lines.size() < 1 + ROWS) {
        return fail("expected " + std::to_string(ROWS) + " rows");
    }
    std::vector<std::string> rows(lines.begin() + 1, lines.begin() + 1 + ROWS);
    // A file that ends right after its rows is accepted; the blank line is needed only if
    // something follows.
    if (lines.size() > 1 + ROWS && !lines[1 + ROWS].empty()) {
        return fail("the note after the rows must start with a blank line");
    }
    int greens = 0, reds = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != COLUMNS) {
            return fail("row " + std::to_string(r + 1) + " is not " + std::to_string(COLUMNS) +
                        " characters long");
        }
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const char ch = rows[r][c];
            if (std::string(".012345BXY").find(ch) == std::string::npos) {
                return fail("row " + std::to_string(r + 1) + " has the character '" +
                            std::string(1, ch) + "'");
            }
            if (ch == 'X' || ch == 'Y') {
                (ch == 'X' ? greens : reds) += 1;
                // The block of nine includes the start cell itself, which passes because X and Y
                // count as open ground below.
                for (int dr = -1; dr <= 1; ++dr) {
                    for (int dc = -1; dc <= 1; ++dc) {
                        // Signed, so that the cell before row or column 0 becomes -1 and can be
                        // tested; an unsigned index would wrap to a huge value.
                        const long rr = long(r) + dr, cc = long(c) + dc;
                        // Neighbours outside the arena are skipped, so a start cell may lie on the
                        // edge.
                        if (rr < 0 || cc < 0 || rr >= ROWS || cc >= COLUMNS) {
                            continue;
                        }
                        const char n = rows[std::size_t(rr)][std::size_t(cc)];
                        if (n != '.' && n != 'X' && n != 'Y') {
                            return fail("a start cell needs open ground around it");
                        }
                    }
                }
            }
        }
    }
    // Can be judged only after all rows are read. A missing start and a second one both fail here.
    if (greens != 1 || reds != 1) {
        return fail("needs exactly one X (green start) and one Y (red start)");
    }
    return true;
}

// A manual: printable characters only, written in UTF-8 (the translated
// manuals hold accented letters; which of them the font draws is
// check_letters' to say), and no line wider than the viewer's page.
bool checkManual(const std::string& path, const std::string& text,
                 const std::vector<std::string>& lines) {
    if (!isUtf8(text)) {
        std::cerr << path << ": not UTF-8 throughout\n";
        return false;
    }
    for (const char32_t c : textGlyphs(text)) {
        if (c != '\n' && (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0))) {
            std::cerr << path << ": only printable characters are allowed (found "
                      << static_cast<unsigned>(c) << ")\n";
            return false;
        }
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (static_cast<std::size_t>(glyphCount(lines[i])) > MANUAL_WIDTH) {
            std::cerr << path << ":" << i + 1 << ": line longer than " << MANUAL_WIDTH
                      << " characters\n";
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "arenas" && argc >= 3) {
        const std::string folder = argv[2];
        // The result is not checked because an existing folder also counts as a failure. If the
        // folder is really missing, copyText fails for each file instead.
        mkdir(folder.c_str(), 0755);
        bool ok = true;
        // Goes on after a bad file, so one run reports every broken arena. Arenas that pass are
        // still copied, but the exit code is 1.
        for (int i = 3; i < argc; ++i) {
            std::string text;
            std::vector<std::string> lines;
            if (!readLines(argv[i], text, lines)) {
                std::cerr << argv[i] << ": cannot be read\n";
                ok = false;
            } else if (!checkArena(argv[i], lines)) {
                ok = false;
            } else if (!copyText(text, folder + "/" + baseName(argv[i]))) {
                std::cerr << argv[i] << ": cannot be copied\n";
                ok = false;
            }
        }
        return ok ? 0 : 1;
    }
    // The output path comes first and the source second, so argv[3] is read and argv[2] is
    // written.
    if (mode == "manual" && argc == 4) {
        std::string text;
        std::vector<std::string> lines;
        if (!readLines(argv[3], text, lines)) {
            std::cerr << argv[3] << ": cannot be read\n";
            return 1;
        }
        if (!checkManual(argv[3], text, lines)) {
            return 1;
        }
        return copyText(text, argv[2]) ? 0 : 1;
    }
    std::cerr << "usage: pack_text arenas <folder> <file>... | pack_text manual <out> <in>\n";
    return 2;
}
