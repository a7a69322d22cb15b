/*
 * Puts real files, pipes, folders and devices into a temporary folder and checks how the file
 * functions treat them. make() builds the one entry a table row asks for; openRegularFile() then
 * tries it, and isReadableRegularFile() looks at what is left on disk. The bounded readers run one
 * after another on the same path and must agree on bytes and reason. Listing and locking are
 * tested on folders of their own.
 */
#include "core/Files.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
// The kinds of things that can stand where a game file belongs.
enum class Thing { RegularFile, Missing, Pipe, Folder, Device };

// Returns void because the ASSERT macros leave the function they stand in with a bare return.
// Missing creates nothing, so the path stays free for the open under test.
void make(const TempFolder& folder, const std::string& name, Thing thing) {
    const std::string path = folder.file(name);
    switch (thing) {
    case Thing::RegularFile:
        folder.write(name, "text\n");
        break;
    case Thing::Missing:
        break;
    case Thing::Pipe:
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        break;
    case Thing::Folder:
        ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
        break;
    case Thing::Device:
        // A link to /dev/null puts a device at this path without the rights mknod would need. The
        // open has to judge what the link points to, not the link.
        ASSERT_EQ(::symlink("/dev/null", path.c_str()), 0);
        break;
    }
}
} // namespace

TEST(Files, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    struct Case {
        Thing thing;
        FileMode mode;
        bool opens;
        std::string reason;
    } cases[] = {
        {Thing::RegularFile, FileMode::Read, true, ""},
        {Thing::RegularFile, FileMode::Write, true, ""},
        {Thing::RegularFile, FileMode::Append, true, ""},
        {Thing::Missing, FileMode::Read, false, "it does not exist"},
        {Thing::Missing, FileMode::Write, true, ""},
        {Thing::Missing, FileMode::Append, true, ""},
        {Thing::Pipe, FileMode::Read, false, "it is a named pipe, not a regular file"},
        {Thing::Pipe, FileMode::Write, false, "it is a named pipe, not a regular file"},
        {Thing::Pipe, FileMode::Append, false, "it is a named pipe, not a regular file"},
        {Thing::Folder, FileMode::Read, false, "it is a folder, not a regular file"},
        {Thing::Folder, FileMode::Write, false, "it is a folder, not a regular file"},
        {Thing::Device, FileMode::Read, false, "it is a device, not a regular file"},
        {Thing::Device, FileMode::Write, false, "it is a device, not a regular file"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        make(folder, "f", c.thing);
        // A marker that shows whether the reason was written: a successful open must leave it
        // alone, a refusal must replace it.
        std::string reason = "unchanged";
        std::FILE* file = openRegularFile(folder.file("f").c_str(), c.mode, &reason);
        const int index = static_cast<int>(&c - cases);
        EXPECT_EQ(file != nullptr, c.opens) << index;
        if (file) {
            EXPECT_EQ(reason, "unchanged") << index;
            std::fclose(file);
        } else {
            EXPECT_EQ(reason, c.reason) << index;
        }
        // Writing or appending creates a missing file.
        const bool regularAfter = c.thing == Thing::RegularFile ||
                                  (c.thing == Thing::Missing && c.mode != FileMode::Read);
        // The 64-byte limit is well above the 5 bytes make() writes, so the answer turns on the
        // kind of file alone. A file left empty by Write still counts as readable.
        EXPECT_EQ(isReadableRegularFile(folder.file("f").c_str(), 64), regularAfter) << index;
    }
    EXPECT_TRUE(isMissingReason("it does not exist"));
    EXPECT_FALSE(isMissingReason("it is a named pipe, not a regular file"));
}

TEST(Files, WritingEmptiesAndAppendingAddsAndReadingIsBlocking) {
    TempFolder folder;
    folder.write("f", "old contents\n");
    std::FILE* out = openRegularFile(folder.file("f").c_str(), FileMode::Write);
    ASSERT_NE(out, nullptr);
    std::fputs("new\n", out);
    // Closing flushes the buffered text; until then a read of the file on disk could miss it.
    std::fclose(out);
    EXPECT_EQ(folder.read("f"), "new\n");
    out = openRegularFile(folder.file("f").c_str(), FileMode::Append);
    ASSERT_NE(out, nullptr);
    std::fputs("more\n", out);
    std::fclose(out);
    EXPECT_EQ(folder.read("f"), "new\nmore\n");
    std::FILE* in = openRegularFile(folder.file("f").c_str(), FileMode::Read);
    ASSERT_NE(in, nullptr);
    // Opening without blocking is one way not to hang on a pipe, but the stream handed out must
    // not keep that flag.
    EXPECT_EQ(::fcntl(fileno(in), F_GETFL) & O_NONBLOCK, 0);
    char line[16] = "";
    EXPECT_NE(std::fgets(line, sizeof line, in), nullptr);
    EXPECT_STREQ(line, "new\n");
    std::fclose(in);
}

// Every file the game and the runner read is read whole through one rule: a
// regular file of at most its limit, never waited on. A device (/dev/zero
// once grew a key script's line until the memory ran out), a named pipe
// (read for good) or a file over the limit is refused at once with the reason.
TEST(Files, ReadingTakesAtMostItsLimitAndNeverWaits) {
    TempFolder folder;
    folder.write("five", "text\n");
    folder.write("empty", "");
    ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(folder.file("folder").c_str(), 0755), 0);
    {
        std::FILE* f = std::fopen(folder.file("sparse").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // Only the length changes and no data is written, so the file takes almost no disk space and
    // is still far over the 1 MB limit.
    ASSERT_EQ(::truncate(folder.file("sparse").c_str(), 1l << 31), 0); // 2 GB of nothing
    const std::string tooLarge = "it holds more than 4 bytes, more than is read from such a file";
    const struct {
        std::string path;
        // The limit is inclusive: the five bytes of "text\n" pass at 5 and are refused at 4.
        std::size_t limit;
        const char* bytes; // null: refused
        std::string reason;
    } cases[] = {
        {folder.file("five"), 5, "text\n", ""},
        {folder.file("five"), 4, nullptr, tooLarge},
        {folder.file("empty"), 4, "", ""},
        {folder.file("sparse"), 1u << 20, nullptr,
         "it holds more than 1 MB, more than is read from such a file"},
        {folder.file("missing"), 4, nullptr, "it does not exist"},
        {folder.file("pipe"), 4, nullptr, "it is a named pipe, not a regular file"},
        {folder.file("folder"), 4, nullptr, "it is a folder, not a regular file"},
        {"/dev/zero", 1u << 20, nullptr, "it is a device, not a regular file"},
        {"/dev/urandom", 1u << 20, nullptr, "it is a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " at most " + std::to_string(c.limit));
        // The old content must go in both outcomes: a successful read replaces it with the file's
        // bytes, and a refusal leaves the string empty.
        std::string bytes = "old", reason;
        EXPECT_EQ(readRegularFile(c.path.c_str(), c.limit, bytes, &reason), c.bytes != nullptr);
        EXPECT_EQ(bytes, c.bytes ? c.bytes : "");
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(isReadableRegularFile(c.path.c_str(), c.limit), c.bytes != nullptr);
        // The same bytes as a stream.
        reason.clear();
        std::FILE* in = openFileToRead(c.path.c_str(), c.limit, &reason);
        EXPECT_EQ(in != nullptr, c.bytes != nullptr);
        EXPECT_EQ(reason, c.reason);
        if (in) {
            std::string streamed;
            for (int ch; (ch = std::fgetc(in)) != EOF;)
                streamed.push_back(static_cast<char>(ch));
            EXPECT_EQ(streamed, c.bytes);
            // fgetc() returns EOF for an error as well as for the end, so the error flag has to
            // tell them apart.
            EXPECT_EQ(std::ferror(in), 0);
            std::fclose(in);
        }
    }
}

TEST(Files, FolderListingKeepsNamesByteForByte) {
    TempFolder folder;
    // \xC3\xA9 is an accented e in UTF-8, while a lone \xE9 is not valid UTF-8, so a listing that
    // decoded names could alter or drop it. The folder and the bare .txt belong here too, as the
    // match is on the ending alone.
    const std::vector<std::string> matching = {"plain.txt",      "with space \xC3\xA9.txt",
                                               "latin \xE9.txt", ".hidden.txt",
                                               "a folder.txt",   ".txt"};
    for (const std::string& name : matching)
        if (name == "a folder.txt")
            ASSERT_EQ(::mkdir(folder.file(name).c_str(), 0755), 0);
        else
            folder.write(name, "x");
    // Near misses: another case, the ending followed by more, the ending without its dot, and no
    // ending.
    for (const char* other : {"upper.TXT", "notes.txt.bak", "txt", "readme"})
        folder.write(other, "x");
    std::vector<std::string> listed = listFolder(folder.path().c_str(), ".txt");
    std::vector<std::string> expected = matching;
    // The order of a folder's entries is up to the file system, so both lists are sorted before
    // they are compared.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(listFolder(folder.file("nowhere").c_str(), ".txt").empty());
    // Every listed name opens as listed.
    for (const std::string& name : listed) {
        if (name != "a folder.txt") {
            EXPECT_TRUE(isReadableRegularFile(folder.file(name).c_str(), 64)) << name;
        }
    }
}

TEST(Files, AFolderLockIsHeldOnceAtATime) {
    TempFolder folder;
    FolderLock first;
    FolderLock second;
    EXPECT_EQ(first.lock(folder.path().c_str()), FolderLock::Result::Locked);
    // Both objects belong to one process, so the lock has to keep out a second holder within the
    // process too.
    EXPECT_EQ(second.lock(folder.path().c_str()), FolderLock::Result::HeldElsewhere);
    first.unlock();
    EXPECT_EQ(second.lock(folder.path().c_str()), FolderLock::Result::Locked);
    FolderLock nowhere;
    EXPECT_EQ(nowhere.lock(folder.file("missing").c_str()), FolderLock::Result::Unavailable);
}
