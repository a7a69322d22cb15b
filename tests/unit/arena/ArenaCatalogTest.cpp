// The arena list of the game: what it lists for an installed game, stepping
// through it, and the built-in arena when there is no file.
#include "arena/ArenaCatalog.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Runs body with the working folder (where the user's "./maps/" is) moved to
// an empty folder of its own.
template <class F> void inEmptyWorkingFolder(F body) {
    TempFolder work;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // A failed ASSERT inside the body returns only from the body, so the change back to the first
    // folder below still runs and later tests start where they expect to.
    ASSERT_EQ(chdir(work.path().c_str()), 0);
    body();
    ASSERT_EQ(chdir(here), 0);
}

// Builds a full arena of 19 rows of 25 cells. The green start X is at row 10, column 5 and the red
// start Y at row 10, column 20; firstCell marks the top-left cell, so a test can tell which file
// was loaded.
std::string arenaText(char firstCell) {
    std::string text = "#ferrovoxmap\n";
    for (int r = 0; r < 19; ++r)
        text += (r == 0    ? firstCell + std::string(24, '.')
                 : r == 10 ? std::string(".....X..............Y....")
                           : std::string(25, '.')) +
                "\n";
    return text;
}

} // namespace

TEST(ArenaCatalog, AnInstalledGameListsItsArenasAndStepsPastOneThatCannotBeRead) {
    inEmptyWorkingFolder([] {
        TempFolder data;
        // The arenas go into "maps" below the folder given to build, which adds that part of the
        // path itself.
        ASSERT_EQ(mkdir(data.file("maps").c_str(), 0755), 0);
        data.write("maps/a.txt", arenaText('B'));
        data.write("maps/b.txt", "not an arena\n");
        ArenaCatalog catalog;
        ASSERT_EQ(catalog.build(data.path()), 2);
        EXPECT_EQ(catalog.current(), 0);
        Arena arena;
        std::string problem;
        // The folder's own order: stepping once from either entry reaches the other.
        for (int i = 0; i < 2; ++i) {
            // Step 0 loads the current entry and +1 moves to the other one. Which file comes first
            // is not fixed, so the checks go by name and not by index.
            const bool loaded = catalog.step(arena, i == 0 ? 0 : +1, &problem);
            if (catalog.currentName() == "b.txt") {
                EXPECT_FALSE(loaded);
                EXPECT_TRUE(catalog.builtInShown()) << "the built-in arena stands in";
                EXPECT_NE(problem.find("b.txt"), std::string::npos) << problem;
                EXPECT_EQ(catalog.current(), catalog.names()[0] == "b.txt" ? 0 : 1)
                    << "its place is kept";
            } else {
                EXPECT_TRUE(loaded) << problem;
                EXPECT_FALSE(catalog.builtInShown());
                EXPECT_EQ(arena.tileAt(0, 0), TILE_SOLID_ROCK);
            }
        }
    });
}

TEST(ArenaCatalog, WithoutArenaFilesTheBuiltInArenaStandsAloneAndIsNoProblem) {
    inEmptyWorkingFolder([] {
        ArenaCatalog catalog;
        EXPECT_EQ(catalog.currentName(), "") << "nothing listed yet";
        // The count is 1 and not 0 when no file is found, because the built-in arena takes an
        // entry of its own.
        ASSERT_EQ(catalog.build("."), 1);
        EXPECT_EQ(catalog.names(), std::vector<std::string>{"!default"});
        Arena arena;
        std::string problem;
        EXPECT_TRUE(catalog.step(arena, +1, &problem));
        EXPECT_EQ(arena.greenStart.column, 5);
        EXPECT_EQ(catalog.currentName(), "!default");
        EXPECT_TRUE(catalog.builtInShown());
    });
}

TEST(ArenaCatalog, AssignedNamesAreLookedForInTheUsersFolder) {
    inEmptyWorkingFolder([] {
        ASSERT_EQ(mkdir("maps", 0755), 0);
        FILE* f = std::fopen("maps/mine.txt", "w");
        ASSERT_NE(f, nullptr);
        std::fputs(arenaText('1').c_str(), f);
        std::fclose(f);
        ArenaCatalog catalog;
        // The assigned names replace a call to build, and nothing checks them until a step tries
        // to load one: "lost.txt" has no file and fails at step 0.
        catalog.assign({"lost.txt", "mine.txt"});
        Arena arena;
        std::string problem;
        EXPECT_FALSE(catalog.step(arena, 0, &problem));
        EXPECT_TRUE(catalog.step(arena, +1, &problem));
        EXPECT_EQ(arena.tileAt(0, 0), TILE_ROCK1);
        EXPECT_EQ(catalog.currentName(), "mine.txt");
    });
}
