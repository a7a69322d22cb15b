/*
 * Checks how an arena text file becomes a grid of tiles, start cells and mirror flags, and how a
 * list of such files is stepped through. Most reader tests build a text with rows, pass it through
 * loadText into an Arena, and turn the grid back into text with rowText to compare it. Loading
 * draws from the shared game random source, so a test that compares mirror flags has to call
 * resetGameRandom before each load. The list tests write several files into one folder and follow
 * the current index as selectArena moves it, including past entries that fail.
 */
#include "arena/Arena.h"
#include "TempFolder.h"
#include "arena/ArenaList.h"
#include "core/Random.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

const std::string HEADER = "#ferrovoxmap\n";

// 19 rows: row 0 holds the given text, the others plain floor with the two
// start cells on row 10.
std::string rows(const std::string& firstRow = std::string(25, '.')) {
    // The first row is taken at whatever length it has, so a caller can pass a short or overlong
    // line, or one that holds several rows. The start cells on row 10 are at columns 5 and 20.
    std::string text = firstRow + "\n";
    for (int r = 1; r < 19; ++r)
        text += (r == 10 ? std::string(".....X..............Y....") : std::string(25, '.')) + "\n";
    return text;
}

// Loads into the arena it is given without clearing it first, so a test can see what a rejected
// file leaves behind or what a second file replaces.
bool loadText(Arena& arena, const std::string& text) {
    TempFolder folder;
    std::string path = folder.write("arena.txt", text);
    return arena.loadArenaFile(path.c_str());
}

// Turns tile numbers back into the characters of the file format. The result can differ from the
// file's text: start markers come back as '.', because their cells are floor, and a lower case b
// comes back as B.
std::string rowText(const Arena& arena, int row) {
    std::string s;
    for (int c = 0; c < ARENA_COLUMNS; ++c)
        s += ARENA_TILE_CHARACTERS[arena.tileAt(row, c)];
    return s;
}

} // namespace

TEST(ArenaReader, HeaderMarker) {
    // The marker may stand anywhere in the first line as long as it ends within 28 characters. It
    // is 12 long, so after 16 characters it ends at 28 and is accepted, and after 17 it ends at 29
    // and is refused. With an empty header the first row is taken as the header line and fails.
    struct Case {
        std::string header;
        bool accepted;
    } cases[] = {
        {"#ferrovoxmap\n", true},
        {"my arena #ferrovoxmap v2\n", true},
        {"0123456789abcdef#ferrovoxmap and more text after it\n", true}, // ends at 28
        {"0123456789abcdefg#ferrovoxmap\n", false}, // reaches past the 28th character
        {"#FERROVOXMAP\n", false},
        {"\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Arena arena;
        // This tile is set before loading because a new arena is floor there, and so is the file:
        // only another tile can show that a refused file changed nothing.
        arena.setTile(0, 0, TILE_SOLID_ROCK);
        bool ok = loadText(arena, c.header + rows());
        EXPECT_EQ(ok, c.accepted) << c.header;
        if (!ok) { // a rejected file leaves the arena as it was
            EXPECT_EQ(arena.tileAt(0, 0), TILE_SOLID_ROCK) << c.header;
        }
    }
}

TEST(ArenaReader, RowsAndCells) {
    // A row needs at least 24 characters, and a missing 25th cell becomes floor. In a longer line
    // characters 26 to 28 are dropped and the 29th begins a new piece: 25 + 3 + 25 = 53 characters
    // give two rows, while 30 characters leave a rest of 2, too short to be a row.
    struct Case {
        const char* name;
        std::string text;
        std::string row0;
        std::string row1;
    } cases[] = {
        {"all kinds", HEADER + rows(".012345BXY..............."), ".012345B.................",
         std::string(25, '.')},
        {"lower case", HEADER + rows(".012345bxy..............."), ".012345B.................",
         std::string(25, '.')},
        {"blank lines skipped", HEADER + "\n\n" + "BBBBBBBBBBBBBBBBBBBBBBBBB\n\n" + rows(),
         std::string(25, 'B'), std::string(25, '.')},
        {"24-character row", HEADER + rows(std::string(24, '5')), std::string(24, '5') + ".",
         std::string(25, '.')},
        {"30-character line: the rest is a short line",
         HEADER + rows(std::string(25, '1') + "22222"), std::string(25, '1'), std::string(25, '.')},
        {"53-character line yields two rows",
         HEADER + std::string(25, '1') + "333" + std::string(25, '4') + "\n" + rows(),
         std::string(25, '1'), std::string(25, '4')},
        {"unknown characters are floor", HEADER + rows("fgh#@!..................."),
         std::string(25, '.'), std::string(25, '.')},
    };
    for (const Case& c : cases) {
        Arena arena;
        ASSERT_TRUE(loadText(arena, c.text)) << c.name;
        EXPECT_EQ(rowText(arena, 0), c.row0) << c.name;
        EXPECT_EQ(rowText(arena, 1), c.row1) << c.name;
    }
}

// The same file saved with carriage return and line feed at each line end.
std::string withCarriageReturns(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

TEST(ArenaReader, CarriageReturnsBeforeLineFeedsAreDropped) {
    // The lengths lie where one more character would change the result. A 23-character line
    // counted with its carriage return would be 24 and pass as a row; the same goes for the rest
    // of the 51-character line, 28 + 23. The 27-character lines become 28 with it, the full length
    // of one piece.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"plain rows", HEADER + rows("B0B0B0B0B0B0B0B0B0B0B0B0B")},
        {"a 23-character line is too short to be a row",
         HEADER + std::string(23, '5') + "\n" + rows("1........................")},
        {"24-character row", HEADER + rows(std::string(24, '3'))},
        {"27-character row", HEADER + rows(std::string(25, '2') + "BB")},
        {"51-character line: a row and a short rest",
         HEADER + std::string(28, '4') + std::string(23, '5') + "\n" + rows()},
        {"52-character line: two rows",
         HEADER + std::string(28, '4') + std::string(24, '5') + "\n" + rows()},
        {"27-character header", "#ferrovoxmap with a comment\n" + rows("X" + std::string(24, '.'))},
    };
    for (const Case& c : cases) {
        Arena unix, windows;
        // Both loads start from the same random state. Equal mirror flags then also show that the
        // carriage returns caused no extra row and no extra draw.
        resetGameRandom();
        const bool unixLoaded = loadText(unix, c.text);
        resetGameRandom();
        const bool windowsLoaded = loadText(windows, withCarriageReturns(c.text));
        EXPECT_TRUE(unixLoaded) << c.name;
        EXPECT_EQ(windowsLoaded, unixLoaded) << c.name;
        for (int r = 0; r < ARENA_ROWS; ++r) {
            EXPECT_EQ(rowText(windows, r), rowText(unix, r)) << c.name << ", row " << r;
            for (int col = 0; col < ARENA_COLUMNS; ++col)
                EXPECT_EQ(windows.isMirrored(r, col), unix.isMirrored(r, col)) << c.name;
        }
        EXPECT_EQ(windows.greenStart.row, unix.greenStart.row) << c.name;
        EXPECT_EQ(windows.greenStart.column, unix.greenStart.column) << c.name;
    }
    // A carriage return that is not followed by a line feed is an ordinary
    // character, so its cell is floor.
    Arena arena;
    ASSERT_TRUE(loadText(arena, HEADER + rows("55\r55555555555555555555555")));
    EXPECT_EQ(rowText(arena, 0), "55.5555555555555555555555");
}

TEST(ArenaReader, StartCells) {
    Arena arena;
    ASSERT_TRUE(loadText(arena, HEADER + rows("X...X....................")));
    // The later X wins (row 10 comes after row 0); both cells are floor.
    EXPECT_EQ(arena.greenStart.row, 10);
    EXPECT_EQ(arena.greenStart.column, 5);
    EXPECT_EQ(arena.tileAt(0, 0), TILE_FLOOR);
    EXPECT_EQ(arena.redStart.row, 10);
    EXPECT_EQ(arena.redStart.column, 20);

    // A file without Y leaves the red start missing, even after an arena that had one.
    std::string noY = HEADER;
    for (int r = 0; r < 19; ++r)
        noY += (r == 3 ? std::string("..X......................") : std::string(25, '.')) + "\n";
    ASSERT_TRUE(loadText(arena, noY));
    EXPECT_EQ(arena.greenStart.row, 3);
    EXPECT_EQ(arena.greenStart.column, 2);
    // Row and column -1 stand for a missing start cell, since 0 is a valid position. Loading has
    // to reset them, or the start at row 10, column 20 from the file before would remain.
    EXPECT_EQ(arena.redStart.row, -1);
    EXPECT_EQ(arena.redStart.column, -1);
}

TEST(ArenaReader, ATruncatedFileFailsWithoutHanging) {
    // Twelve rows where 19 are needed. The reader has to stop at the end of the file and not go on
    // looking for the other seven; a header alone and a path that does not exist fail in the same
    // way.
    std::string text = HEADER;
    for (int r = 0; r < 12; ++r)
        text += std::string(25, '2') + "\n";
    Arena arena;
    EXPECT_FALSE(loadText(arena, text));
    EXPECT_FALSE(loadText(arena, HEADER));
    EXPECT_FALSE(arena.loadArenaFile("/nonexistent/arena.txt"));
}

TEST(ArenaReader, MirrorFlagsFollowTheRandomSourceInReadingOrder) {
    resetGameRandom();
    Arena arena;
    // The blank line before the rows must not use up a draw, or the flags of the whole grid would
    // be shifted against the sequence checked below.
    ASSERT_TRUE(loadText(arena, HEADER + "\n" + rows() + "ignored trailing row......\n"));
    resetGameRandom();
    // Each cell takes one draw, row by row from the left, and is mirrored when the draw modulo 100
    // is below 50. The loop has to visit the cells in that same order to meet the same numbers.
    for (int r = 0; r < ARENA_ROWS; ++r)
        for (int c = 0; c < ARENA_COLUMNS; ++c)
            ASSERT_EQ(arena.isMirrored(r, c), gameRandom() % 100 < 50) << r << "," << c;
    // Exactly 475 draws were made: the next value matches the 476th.
    resetGameRandom();
    // 19 rows of 25 cells make 475 draws. Skipping that many gives the value which must come next
    // after a load; one draw more or less in the reader would show up here, and would change what
    // later users of the shared source get.
    for (int i = 0; i < 475; ++i)
        gameRandom();
    int expected = gameRandom();
    resetGameRandom();
    ASSERT_TRUE(loadText(arena, HEADER + rows()));
    EXPECT_EQ(gameRandom(), expected);
}

TEST(ArenaCells, OutsideTheGrid) {
    Arena arena;
    arena.setTile(0, 0, TILE_ROCK3);
    // The last cell of the grid, set directly in the array. It must read back as mirrored, while
    // positions just outside the grid do not.
    arena.mirrored[18][24] = 1;
    // One position beyond each of the four edges. Reads there give plain floor, so callers may ask
    // for neighbours of edge cells without checking the range first.
    for (auto [r, c] : std::vector<std::pair<int, int>>{{-1, 0}, {19, 0}, {0, 25}, {0, -1}}) {
        EXPECT_EQ(arena.tileAt(r, c), TILE_FLOOR);
        EXPECT_FALSE(arena.isMirrored(r, c));
    }
    EXPECT_TRUE(arena.isMirrored(18, 24));
    // Row 20 is outside the grid, so the call is ignored as a whole: not even the start position
    // is recorded.
    arena.setTile(20, 10, TILE_RED_START_MARKER);
    EXPECT_EQ(arena.redStart.row, -1);
    // The value 10 leaves the cell as floor, and the cell still accepts a proper tile afterwards.
    arena.setTile(2, 3, 10);
    EXPECT_EQ(arena.tileAt(2, 3), TILE_FLOOR);
    arena.setTile(2, 3, TILE_SOLID_ROCK);
    EXPECT_EQ(arena.tileAt(2, 3), TILE_SOLID_ROCK);
    arena.clearArena();
    EXPECT_EQ(arena.tileAt(0, 0), TILE_FLOOR);
    EXPECT_FALSE(arena.isMirrored(18, 24));
}

TEST(ArenaList, SteppingWrapsAround) {
    // Stepping wraps at both ends: 2 + 1 of 3 gives 0, and 0 - 1 gives 2. In C++ (0 - 1) % 3 is
    // -1, so a plain remainder would not do for the step back. With a single entry each step stays
    // on 0.
    struct Case {
        int current, step, count, expected;
    } cases[] = {{2, +1, 3, 0}, {0, -1, 3, 2}, {1, 0, 3, 1}, {0, +1, 1, 0}, {0, -1, 1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(steppedArenaIndex(c.current, c.step, c.count), c.expected);
}

TEST(ArenaList, AnUnreadableEntryShowsTheBuiltInArenaAndKeepsItsPlace) {
    TempFolder folder;
    folder.write("a.txt", HEADER + rows("B........................"));
    folder.write("b.txt", "not an arena\n");
    folder.write("c.txt", HEADER + rows("1........................"));
    std::vector<std::string> names = {"a.txt", "b.txt", "c.txt"};
    // The folder is put directly in front of the name, so it has to end with a slash.
    const std::string dir = folder.path() + "/";
    Arena arena;
    int current = 0;
    EXPECT_TRUE(selectArena(arena, names, current, 0, dir));
    EXPECT_EQ(arena.tileAt(0, 0), TILE_SOLID_ROCK);

    std::string problem;
    // The index moves to 1 although the load fails. If it stayed at 0, the next step of +1 would
    // meet "b.txt" again and "c.txt" could not be reached.
    EXPECT_FALSE(selectArena(arena, names, current, +1, dir, &problem));
    EXPECT_EQ(current, 1);
    EXPECT_EQ(problem, "\"" + dir +
                           "b.txt\": it is not an arena (no \"#ferrovoxmap\" header or "
                           "fewer than 19 rows)");
    EXPECT_EQ(arena.tileAt(0, 0), TILE_FLOOR);
    EXPECT_EQ(arena.greenStart.row, 10);
    EXPECT_EQ(arena.greenStart.column, 5);
    EXPECT_EQ(arena.redStart.row, 10);
    EXPECT_EQ(arena.redStart.column, 20);

    EXPECT_TRUE(selectArena(arena, names, current, +1, dir)); // on past the broken entry
    EXPECT_EQ(current, 2);
    EXPECT_EQ(arena.tileAt(0, 0), TILE_ROCK1);

    // Damage is undone by loading the same entry again.
    arena.setTile(0, 0, TILE_RUBBLE);
    EXPECT_TRUE(selectArena(arena, names, current, 0, dir));
    EXPECT_EQ(arena.tileAt(0, 0), TILE_ROCK1);

    // Here selectArena returns false for "!default" and shows the built-in arena, while the step
    // of ArenaCatalog counts the same entry as a success.
    std::vector<std::string> fallback = {"!default"};
    current = 0;
    EXPECT_FALSE(selectArena(arena, fallback, current, +1, dir));
    EXPECT_EQ(arena.greenStart.column, 5);
}

TEST(ArenaList, SteppingEitherWayReachesEveryGoodArenaPastFailingOnes) {
    // Nine entries: good arenas marked by the tile in their top-left cell,
    // among a folder, an empty file, a binary file, a missing file and a pipe.
    TempFolder folder;
    const std::string dir = folder.path() + "/";
    const std::vector<std::string> names = {"g1.txt",      "dir.txt",  "g2.txt",
                                            "empty.txt",   "bin.txt",  "g3.txt",
                                            "missing.txt", "pipe.txt", "g4.txt"};
    const char* marks = "1234";
    for (int g = 0; g < 4; ++g)
        folder.write("g" + std::to_string(g + 1) + ".txt",
                     HEADER + rows(std::string(1, marks[g]) + std::string(24, '.')));
    ASSERT_EQ(::mkdir(folder.file("dir.txt").c_str(), 0755), 0);
    folder.write("empty.txt", "");
    // The length 10 has to be given, because the text begins with a null byte and would otherwise
    // end up empty.
    folder.write("bin.txt", std::string("\0\x01\xff\xfe#ferro", 10));
    // Opening a pipe for reading normally waits until somebody writes to it. Nobody does here, so
    // a reader that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo(folder.file("pipe.txt").c_str(), 0644), 0);

    struct Case {
        int step;
        std::vector<int> visited; // indexes selected in turn, from entry 0
    } cases[] = {
        {+1, {1, 2, 3, 4, 5, 6, 7, 8, 0}},
        {-1, {8, 7, 6, 5, 4, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        Arena arena;
        int current = 0;
        ASSERT_TRUE(selectArena(arena, names, current, 0, dir));
        std::string goodSeen;
        for (int expected : c.visited) {
            const bool loaded = selectArena(arena, names, current, c.step, dir);
            EXPECT_EQ(current, expected);
            // Only the names of the good files begin with 'g', so the first letter tells whether
            // the load should succeed.
            EXPECT_EQ(loaded, names[static_cast<std::size_t>(expected)][0] == 'g') << expected;
            if (loaded)
                goodSeen += ARENA_TILE_CHARACTERS[arena.tileAt(0, 0)];
            else
                EXPECT_EQ(arena.greenStart.column, 5); // the built-in arena
        }
        // Going forward from g1 the good arenas come as g2, g3, g4 and, after the wrap, g1, which
        // gives "2341". Going backward the wrap comes first, which gives "4321".
        EXPECT_EQ(goodSeen, c.step > 0 ? "2341" : "4321");
    }
}

TEST(ArenaStartCells, AMatchNeedsBothStartCells) {
    struct Case {
        const char* what;
        bool green, red;
    } cases[] = {{"both", true, true},
                 {"green only", true, false},
                 {"red only", false, true},
                 {"none", false, false}};
    for (const Case& c : cases) {
        Arena arena;
        // The markers go into opposite corners, so row 0, column 0 and the last cell have to count
        // as real start positions.
        if (c.green)
            arena.setTile(0, 0, TILE_GREEN_START_MARKER);
        if (c.red)
            arena.setTile(ARENA_ROWS - 1, ARENA_COLUMNS - 1, TILE_RED_START_MARKER);
        EXPECT_EQ(arena.hasStartCells(), c.green && c.red) << c.what;
    }
    // Cleared again: no start cells.
    Arena arena;
    arena.setTile(4, 4, TILE_GREEN_START_MARKER);
    arena.setTile(5, 5, TILE_RED_START_MARKER);
    // Clearing has to forget the start positions along with the tiles, or a cleared arena would
    // still pass as ready for a match.
    arena.clearArena();
    EXPECT_FALSE(arena.hasStartCells());
}
