// The runner's key scripts: the format, its errors and the key states.
#include "KeyScript.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// Passes the text through a temporary file because read() takes a stream. The rewind is also what
// permits reading after writing on one stream. No newline is added, so a last line without one
// reaches the parser that way.
bool readText(KeyScript& s, const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    bool ok = s.read(f);
    std::fclose(f);
    return ok;
}

} // namespace

TEST(KeyScript, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"0 Q down\n\n# note\n5 X down\n", 4},
        {"0 Q dwn\n", 1},
        {"-1 Q down\n", 1},
        {"0 Q down\n1 q down\n", 2},
        {"0 Q down extra\n", 1},
        {"0 Q\n", 1},
        {"1e3 Q down\n", 1},
        {"0 Q down\n  \n7_PAD 0 down", 3},
        {"99999999999999 Q down\n", 1},
    };
    // A new script for each case, so no error carries over from the one before.
    for (const Case& c : cases) {
        KeyScript s;
        EXPECT_FALSE(readText(s, c.text)) << c.text;
        EXPECT_EQ(s.errorLine, c.line) << c.text;
        EXPECT_FALSE(s.error.empty());
    }
}

TEST(KeyScript, KeysAreDownFromTheirUpdateUntilLifted) {
    KeyScript s;
    ASSERT_TRUE(readText(s, "# green drives\n3 D down\r\n  5 D up\n4 ESC down\n\n"
                            "4 7_PAD down\n4 7_PAD up\n1 E down"));
    // D goes down at 3 and is lifted at 5, so it is held for updates 3 and 4 only. E's line comes
    // last in the text but takes effect from update 1.
    const bool d[] = {false, false, false, true, true, false, false};
    const bool e[] = {false, true, true, true, true, true, true};
    for (int u = 0; u < 7; ++u) {
        const MatchKeys& k = s.keysFor(u);
        EXPECT_EQ(k.down[MK_D], d[u]) << u;
        EXPECT_EQ(k.down[MK_E], e[u]) << u;
        EXPECT_EQ(k.down[MK_ESC], u >= 4) << u;
        EXPECT_FALSE(k.down[MK_7_PAD]); // down and up in one update: up
    }
}
