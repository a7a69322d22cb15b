// Where the game's files live: a portable folder, an installed tree under any
// prefix, and the user's folder from XDG_DATA_HOME or HOME.
#include "core/GamePaths.h"
#include "arena/ArenaSources.h"

#include <gtest/gtest.h>

// A portable folder serves as both data and user folder, whatever the environment says. Otherwise
// the executable's folder loses its last part and gains share/ferrovox: "/p/bin/" becomes "/p",
// then "/p/share/ferrovox". The user's folder is under XDG_DATA_HOME if that is an absolute path,
// else under HOME's .local/share.
TEST(GamePaths, TableOfFolders) {
    struct Case {
        const char* what;
        // In order: the executable's folder, whether gfx/ lies in it, XDG_DATA_HOME and HOME.
        GamePathInputs in;
        bool ok;
        bool portable;
        // The data folder is worked out even in the rows where ok is false; the user's folder is
        // then empty.
        const char* data;
        const char* user;
    } cases[] = {
        {"build folder with gfx/",
         {"/src/build/game", true, "/x", "/home/a"},
         true,
         true,
         "/src/build/game",
         "/src/build/game"},
        {"unpacked archive, no environment",
         {"/tmp/ferrovox-1.0", true, "", ""},
         true,
         true,
         "/tmp/ferrovox-1.0",
         "/tmp/ferrovox-1.0"},
        {"installed under /usr",
         {"/usr/bin", false, "", "/home/ann"},
         true,
         false,
         "/usr/share/ferrovox",
         "/home/ann/.local/share/ferrovox"},
        {"installed, XDG_DATA_HOME wins",
         {"/usr/local/bin", false, "/data/ann", "/home/ann"},
         true,
         false,
         "/usr/local/share/ferrovox",
         "/data/ann/ferrovox"},
        {"moved tree",
         {"/opt/games/fv/bin", false, "/x/", "/h"},
         true,
         false,
         "/opt/games/fv/share/ferrovox",
         "/x/ferrovox"},
        {"trailing slashes",
         {"/p/bin/", false, "", "/home/b/"},
         true,
         false,
         "/p/share/ferrovox",
         "/home/b/.local/share/ferrovox"},
        {"relative XDG_DATA_HOME is ignored",
         {"/usr/bin", false, "data", "/home/c"},
         true,
         false,
         "/usr/share/ferrovox",
         "/home/c/.local/share/ferrovox"},
        {"executable at the root",
         {"/", false, "/x", ""},
         true,
         false,
         "/share/ferrovox",
         "/x/ferrovox"},
        {"no usable user folder",
         {"/usr/bin", false, "", ""},
         false,
         false,
         "/usr/share/ferrovox",
         ""},
        {"relative HOME only",
         {"/usr/bin", false, "", "home"},
         false,
         false,
         "/usr/share/ferrovox",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GamePaths p = resolveGamePaths(c.in);
        EXPECT_EQ(p.ok, c.ok);
        EXPECT_EQ(p.portable, c.portable);
        EXPECT_EQ(p.dataFolder, c.data);
        EXPECT_EQ(p.userFolder, c.user);
        // An error text must be present exactly when ok is false.
        EXPECT_EQ(p.error.empty(), c.ok);
    }
}

// The translations lie in the portable folder's locale/, or where a Debian
// system keeps every program's: PREFIX/share/locale.
TEST(GamePaths, TheTranslationsFolder) {
    // The last part of the executable's folder is dropped by position, not by name, so /usr/games
    // leads to /usr/share just as /usr/bin would.
    const struct {
        GamePathInputs in;
        const char* locale;
    } cases[] = {
        {{"/src/build/game", true, "", "/h"}, "/src/build/game/locale"},
        {{"/usr/games", false, "", "/h"}, "/usr/share/locale"},
        {{"/opt/fv/bin/", false, "", "/h"}, "/opt/fv/share/locale"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveGamePaths(c.in).localeFolder, c.locale) << c.in.executableFolder;
}

TEST(GamePaths, ParentAndJoin) {
    EXPECT_EQ(parentFolder("/usr/bin"), "/usr");
    EXPECT_EQ(parentFolder("/usr/bin//"), "/usr");
    EXPECT_EQ(parentFolder("/bin"), "/");
    // The root is its own parent, so an executable in / still gets a data folder, /share/ferrovox.
    EXPECT_EQ(parentFolder("/"), "/");
    // A bare name has no folder part, so its parent is the current folder.
    EXPECT_EQ(parentFolder("game"), ".");
    EXPECT_EQ(joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(joinPath("/a/", "b"), "/a/b");
    // No slash is added after an empty folder, as that would move a relative name to the root.
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(joinPath("/a", ""), "/a/");
}

TEST(ArenaSources, UserArenasJoinAndReplaceInstalledOnes) {
    // Flattens a merged list into one string, so that origin, name and order are compared
    // together.
    auto text = [](const std::vector<ArenaSource>& list) {
        std::string s;
        for (const ArenaSource& a : list)
            s += (a.fromUser ? "u:" : "i:") + a.name + " ";
        return s;
    };
    EXPECT_EQ(text(mergeArenaSources({"b.txt", "a.txt", "c.txt"}, {})), "i:b.txt i:a.txt i:c.txt ");
    EXPECT_EQ(text(mergeArenaSources({}, {"z.txt", "y.txt"})), "u:z.txt u:y.txt ");
    // The user's a.txt takes the place of the installed one in the list, and the new x.txt comes
    // after the installed names.
    EXPECT_EQ(text(mergeArenaSources({"b.txt", "a.txt"}, {"x.txt", "a.txt"})),
              "i:b.txt u:a.txt u:x.txt ");
    EXPECT_EQ(text(mergeArenaSources({}, {})), "");
    // Names match exactly: the directory search is case-sensitive.
    EXPECT_EQ(text(mergeArenaSources({"A.txt"}, {"a.txt"})), "i:A.txt u:a.txt ");
}
