// Replacing a file whole or not at all: the new bytes arrive only when every
// step worked, and no temporary file is left behind either way.
#include "core/AtomicFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}
} // namespace

TEST(AtomicFile, NewBytesReplaceTheOldOnes) {
    TempFolder folder;
    const std::string path = folder.write("target", "old bytes\n");
    EXPECT_TRUE(writeFileAtomically(path, std::string("new\0bytes\r\n", 11)));
    EXPECT_EQ(folder.read("target"), std::string("new\0bytes\r\n", 11));
    EXPECT_FALSE(exists(path + ".tmp"));
    // A file that was not there yet, and an empty one.
    EXPECT_TRUE(writeFileAtomically(folder.file("fresh"), ""));
    EXPECT_TRUE(exists(folder.file("fresh")));
    EXPECT_EQ(folder.read("fresh"), "");
}

TEST(AtomicFile, AnyFailureKeepsTheOldFileAndLeavesNoTemporaryFile) {
    struct Case {
        const char* what;
        bool writerFails;
        bool busyTemp;   // a folder stands where the temporary file goes
        bool busyTarget; // a folder stands where the file goes
    } cases[] = {
        {"the writer fails halfway", true, false, false},
        {"the temporary file cannot be made", false, true, false},
        {"the rename cannot happen", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.file("target");
        if (c.busyTarget) {
            ::mkdir(path.c_str(), 0755);
            folder.write("target/keep", "x");
        } else {
            folder.write("target", "old bytes\n");
        }
        if (c.busyTemp) {
            ::mkdir((path + ".tmp").c_str(), 0755);
            folder.write("target.tmp/keep", "y");
        }
        const bool written = writeFileAtomically(path, [&](std::FILE* out) {
            std::fputs("half of the new", out);
            return !c.writerFails;
        });
        EXPECT_FALSE(written);
        if (c.busyTarget)
            EXPECT_EQ(folder.read("target/keep"), "x");
        else
            EXPECT_EQ(folder.read("target"), "old bytes\n");
        if (c.busyTemp)
            EXPECT_EQ(folder.read("target.tmp/keep"), "y");
        else
            EXPECT_FALSE(exists(path + ".tmp"));
    }
}

TEST(AtomicFile, AMissingFolderFails) {
    TempFolder folder;
    EXPECT_FALSE(writeFileAtomically(folder.file("no-such-folder/target"), "x"));
    EXPECT_FALSE(exists(folder.file("no-such-folder")));
}
