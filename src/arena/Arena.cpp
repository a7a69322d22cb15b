#include "arena/Arena.h"

#include "core/Files.h"

#include "core/Random.h"

#include <cctype>
#include <cstring>

const char ARENA_TILE_CHARACTERS[11] = ".012345BXY";

namespace {
bool inside(std::int32_t row, std::int32_t column) {
    return row >= 0 && row < ARENA_ROWS && column >= 0 && column < ARENA_COLUMNS;
}

// Reads at most 28 characters of the next line, its line end included when
// it fits, into line; length is the number of characters read (a line may hold
// NUL characters). Arena files are text: a carriage return right before a line
// feed is dropped, so files saved with either line end read the same. False
// when nothing could be read (end of file) or on a read error.
bool readLine(std::FILE* in, char (&line)[29], std::size_t& length) {
    length = 0;
    while (length < sizeof line - 1) {
        int ch = std::getc(in);
        if (ch == EOF)
            break;
        if (ch == '\r') {
            int next = std::getc(in);
            if (next == '\n')
                ch = '\n';
            else if (next != EOF)
                std::ungetc(next, in);
        }
        line[length++] = static_cast<char>(ch);
        if (ch == '\n')
            break;
    }
    line[length] = '\0';
    if (std::ferror(in))
        return false;
    return length > 0;
}

// Whether the text occurs within the first length characters of line.
bool contains(const char* line, std::size_t length, const char* text) {
    const std::size_t n = std::strlen(text);
    for (std::size_t at = 0; at + n <= length; ++at)
        if (std::memcmp(line + at, text, n) == 0)
            return true;
    return false;
}
} // namespace

void Arena::clearArena() {
    for (int r = 0; r < ARENA_ROWS; ++r) {
        for (int c = 0; c < ARENA_COLUMNS; ++c) {
            tiles[r][c] = TILE_FLOOR;
            mirrored[r][c] = 0;
        }
    }
    greenStart = {-1, -1};
    redStart = {-1, -1};
}

std::int32_t Arena::tileAt(std::int32_t row, std::int32_t column) const {
    return inside(row, column) ? tiles[row][column] : TILE_FLOOR;
}

bool Arena::isMirrored(std::int32_t row, std::int32_t column) const {
    return inside(row, column) && mirrored[row][column] != 0;
}

void Arena::setTile(std::int32_t row, std::int32_t column, std::int32_t code) {
    if (!inside(row, column))
        return;
    if (code >= TILE_RUBBLE && code <= TILE_SOLID_ROCK) {
        tiles[row][column] = code;
        return;
    }
    tiles[row][column] = TILE_FLOOR;
    if (code == TILE_GREEN_START_MARKER)
        greenStart = {row, column};
    else if (code == TILE_RED_START_MARKER)
        redStart = {row, column};
}

bool Arena::loadArenaFile(const char* path, std::string* reason) {
    std::FILE* in = openFileToRead(path, ARENA_FILE_MAX_BYTES, reason);
    if (!in)
        return false;
    bool ok = readArena(in);
    if (!ok && reason)
        *reason = std::ferror(in) ? "it cannot be read"
                                  : "it is not an arena (no \"#ferrovoxmap\" header or fewer "
                                    "than 19 rows)";
    std::fclose(in);
    return ok;
}

bool Arena::readArena(std::FILE* in) {
    char line[29];
    std::size_t length = 0;
    if (!readLine(in, line, length) || !contains(line, length, "#ferrovoxmap"))
        return false;
    greenStart = {-1, -1};
    redStart = {-1, -1};
    int row = 0;
    while (row < ARENA_ROWS) {
        // A file that ends before its last row fails the load rather than
        // reusing the previous line.
        if (!readLine(in, line, length))
            return false;
        if (length < 25)
            continue;
        for (int column = 0; column < ARENA_COLUMNS; ++column) {
            int ch = std::toupper(static_cast<unsigned char>(line[column]));
            const char* found = ch ? std::strchr(ARENA_TILE_CHARACTERS, ch) : nullptr;
            int code = found ? static_cast<int>(found - ARENA_TILE_CHARACTERS) : TILE_NOT_A_TILE;
            setTile(row, column, code);
            mirrored[row][column] = (gameRandom() % 100) < 50 ? 1 : 0;
        }
        ++row;
    }
    return true;
}
