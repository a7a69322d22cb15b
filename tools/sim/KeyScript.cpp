#include "KeyScript.h"

#include "core/Files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

} // namespace

bool KeyScript::parseLine(const std::string& line, int lineNumber) {
    std::vector<std::string> w = words(line);
    // The empty test must come first, since w[0][0] needs a word. A "#" later in a line starts no
    // comment: it counts as a word and fails the size check.
    if (w.empty() || w[0][0] == '#')
        return true;
    auto fail = [&](const std::string& why) {
        errorLine = lineNumber;
        error = why;
        return false;
    };
    if (w.size() != 3)
        return fail("expected \"UPDATE KEY down|up\"");
    const std::string& number = w[0];
    // Twelve digits at most keep strtoll below within 64 bits; digits only also rules out a sign,
    // so event updates start at 0.
    if (number.size() > 12 || !std::all_of(number.begin(), number.end(), [](char ch) {
            return std::isdigit(static_cast<unsigned char>(ch));
        }))
        return fail("update number \"" + number + "\" is not a whole number from 0");
    int key = -1;
    for (int k = 0; k < MATCH_KEY_COUNT; ++k)
        if (w[1] == matchKeyNames[k])
            key = k;
    if (key < 0)
        return fail("unknown key \"" + w[1] + "\"");
    bool down;
    if (w[2] == "down")
        down = true;
    else if (w[2] == "up")
        down = false;
    else
        return fail("expected down or up, found \"" + w[2] + "\"");
    events.push_back({std::strtoll(number.c_str(), nullptr, 10), key, down});
    sorted_ = false;
    return true;
}

bool KeyScript::read(std::FILE* in) {
    std::string line;
    int lineNumber = 0;
    int ch;
    bool more = true;
    while (more) {
        line.clear();
        while ((ch = std::fgetc(in)) != EOF && ch != '\n')
            line.push_back(static_cast<char>(ch));
        // A last line without a newline is still parsed; the empty rest after a final newline is
        // not counted as a line.
        more = ch != EOF;
        if (!more && line.empty())
            break;
        ++lineNumber;
        if (!parseLine(line, lineNumber))
            return false;
    }
    if (std::ferror(in)) {
        errorLine = lineNumber + 1;
        error = "read error";
        return false;
    }
    return true;
}

const MatchKeys& KeyScript::keysFor(std::int64_t update) {
    if (!sorted_) {
        // Lines for the same update keep their order in the file.
        std::stable_sort(events.begin(), events.end(),
                         [](const Event& a, const Event& b) { return a.update < b.update; });
        sorted_ = true;
        next_ = 0;
    }
    // Catches up on everything due, so skipped updates lose no events. With down at 10 and up at
    // 12, asking for 10 or 11 gives down, and 12 gives up. A negative update applies nothing.
    while (next_ < events.size() && events[next_].update <= update) {
        keys_.down[events[next_].key] = events[next_].down;
        ++next_;
    }
    return keys_;
}

int loadKeyScript(const char* path, KeyScript& script) {
    std::string reason;
    std::FILE* in = openFileToRead(path, SCRIPT_FILE_MAX_BYTES, &reason);
    if (!in) {
        std::fprintf(stderr, "ferrovox-sim: cannot read the script %s: %s\n", path, reason.c_str());
        return 1;
    }
    const bool ok = script.read(in);
    std::fclose(in);
    if (!ok) {
        std::fprintf(stderr, "ferrovox-sim: %s:%d: %s\n", path, script.errorLine,
                     script.error.c_str());
        return 2;
    }
    return 0;
}
