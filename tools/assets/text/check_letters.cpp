// check_letters: fails when a text file holds a letter the game's font cannot
// draw, so a catalogue or a translated manual with such a letter stops the
// build instead of showing a caret on the screen.
//   check_letters <stamp file> <text file>...
// Each file must be UTF-8; every character in it but the line ends must be
// one the font draws (shell/TextOut's fontDraws, Allegro's built-in font
// read the way the game reads it). On success the stamp file is written.
#include "core/TextGlyphs.h"
#include "shell/TextOut.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

namespace {

bool checkFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot be read\n";
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    if (!isUtf8(text)) {
        std::cerr << path << ": not UTF-8 throughout\n";
        return false;
    }
    // Each letter the font lacks, with the first line that holds it.
    std::map<char32_t, int> missing;
    int line = 1;
    for (const char32_t c : textGlyphs(text)) {
        if (c == '\n') {
            ++line;
            continue;
        }
        if (!fontDraws(c) && !missing.count(c))
            missing[c] = line;
    }
    for (const auto& [c, first] : missing) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        std::cerr << path << ":" << first << ": the font has no letter " << code << " ("
                  << utf8Of(c) << ")\n";
    }
    return missing.empty();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: check_letters <stamp file> <text file>...\n";
        return 2;
    }
    if (install_allegro(SYSTEM_NONE, &errno, std::atexit) != 0) {
        std::cerr << "check_letters: Allegro cannot be started\n";
        return 2;
    }
    bool ok = true;
    for (int i = 2; i < argc; ++i)
        ok = checkFile(argv[i]) && ok;
    if (!ok)
        return 1;
    std::ofstream(argv[1]) << "every letter is drawn\n";
    return 0;
}
