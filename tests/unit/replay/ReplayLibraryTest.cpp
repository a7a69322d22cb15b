// The folder of recordings: names that sort by date, pruning to the newest,
// saving beside last.fvr, and the line a recording gets in the list.
#include "TempFolder.h"

#include "replay/ReplayLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

// The bytes this test program holds through operator new, and the most it
// held since `peak` was last set: how much a listing holds at once.
namespace heap {
std::atomic<long long> now{0};
std::atomic<long long> peak{0};
} // namespace heap

void* operator new(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    const long long held = heap::now += static_cast<long long>(malloc_usable_size(p));
    for (long long was = heap::peak.load();
         held > was && !heap::peak.compare_exchange_weak(was, held);)
        ;
    return p;
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
// The library's own uses (a sort's scratch buffer) come here and must meet
// the same delete.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return operator new(n, std::nothrow);
}
void operator delete(void* p) noexcept {
    if (p) {
        heap::now -= static_cast<long long>(malloc_usable_size(p));
        std::free(p);
    }
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    operator delete(p);
}

namespace {
Replay named(const std::string& date, const std::string& arena, const std::string& green,
             const std::string& red) {
    Replay r;
    r.date = date;
    r.arenaName = arena;
    r.players[0].name = green;
    r.players[1].name = red;
    r.arena.setTile(1, 1, TILE_GREEN_START_MARKER);
    r.arena.setTile(2, 2, TILE_RED_START_MARKER);
    return r;
}
} // namespace

TEST(ReplayLibrary, NamesSortByDateAndSayArenaAndPlayers) {
    EXPECT_EQ(replayFileName(named("2026-12-14 21:30:05", "rock_maze.txt", "Alice", "Bob")),
              "2026-12-14_213005_rock_maze_Alice-vs-Bob.fvr");
    // Characters a file name should not hold become '_'.
    EXPECT_EQ(replayFileName(named("2026-01-02 03:04:05", "../a b.txt", "Ann/Lee", "")),
              "2026-01-02_030405____a_b_Ann_Lee-vs-_.fvr");
    EXPECT_LT(replayFileName(named("2026-12-14 09:59:59", "z.txt", "Z", "Z")),
              replayFileName(named("2026-12-14 10:00:00", "a.txt", "A", "A")));
}

TEST(ReplayLibrary, OnlyTheNewestAreKept) {
    EXPECT_TRUE(replaysBeyond({"c", "b", "a"}, 3).empty());
    EXPECT_EQ(replaysBeyond({"c", "b", "a"}, 2), std::vector<std::string>{"a"});
    EXPECT_EQ(replaysBeyond({"c", "b"}, 0), (std::vector<std::string>{"c", "b"}));
}

TEST(ReplayLibrary, SavingKeepsLastAndTheNewestHundred) {
    TempFolder folder;
    const std::string replays = folder.file("replays");
    std::string name, why;
    // The folder is made when missing.
    ASSERT_TRUE(
        saveReplay(replays, named("2026-12-14 21:30:05", "duel.txt", "A", "B"), &name, &why))
        << why;
    EXPECT_EQ(name, "2026-12-14_213005_duel_A-vs-B.fvr");
    // The same second again gets its own name.
    ASSERT_TRUE(
        saveReplay(replays, named("2026-12-14 21:30:05", "duel.txt", "A", "B"), &name, &why));
    EXPECT_EQ(name, "2026-12-14_213005_duel_A-vs-B-2.fvr");
    for (int i = 0; i < 100; ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "2027-01-01 00:%02d:%02d", i / 60, i % 60);
        ASSERT_TRUE(saveReplay(replays, named(date, "duel.txt", "A", "B"), &name, &why));
    }
    const std::vector<std::string> kept = listReplayFiles(replays);
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept.front(), "2027-01-01_000139_duel_A-vs-B.fvr"); // newest first
    EXPECT_EQ(kept.back(), "2027-01-01_000000_duel_A-vs-B.fvr");
    Replay last;
    ASSERT_TRUE(readReplayFile(replays + "/last.fvr", last).ok);
    EXPECT_EQ(last.date, "2027-01-01 00:01:39");

    // A folder that cannot be made: the reason, nothing else.
    EXPECT_FALSE(
        saveReplay(folder.file("replays/last.fvr/x"), named("d", "a", "b", "c"), &name, &why));
    EXPECT_NE(why.find("cannot make the folder"), std::string::npos) << why;
}

// Which recordings stay is decided by their own dates, never by their names,
// and the one just saved is never the one removed: 100 files whose names
// sort after any date ("my_best_NNN.fvr") once made a new recording vanish
// at once while the log said it was recorded.
TEST(ReplayLibrary, TheNewestByDateAreKeptAndTheNewRecordingAlways) {
    struct Case {
        const char* what;
        const char* othersDate; // the date inside the 100 renamed files
        const char* removed;    // the one of them that goes
    } cases[] = {
        {"older recordings under other names", "2026-01-01 10:00:", "my_best_000.fvr"},
        {"recordings dated after the new one", "2030-06-01 10:00:", "my_best_000.fvr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string replays = folder.file("replays");
        ASSERT_EQ(mkdir(replays.c_str(), 0777), 0);
        std::string name, why;
        for (int i = 0; i < 100; ++i) {
            char file[32], date[32];
            std::snprintf(file, sizeof file, "my_best_%03d.fvr", i);
            std::snprintf(date, sizeof date, "%s%02d:%02d", c.othersDate, i / 60, i % 60);
            const Replay r = named(date, "duel.txt", "A", "B");
            ASSERT_TRUE(writeReplayFile(replays + "/" + file, r, &why)) << why;
        }
        ASSERT_TRUE(
            saveReplay(replays, named("2026-12-14 21:30:05", "duel.txt", "A", "B"), &name, &why))
            << why;
        const std::vector<std::string> kept = listReplayFiles(replays);
        EXPECT_EQ(kept.size(), 100u);
        EXPECT_NE(std::find(kept.begin(), kept.end(), name), kept.end()) << name;
        EXPECT_EQ(std::find(kept.begin(), kept.end(), std::string(c.removed)), kept.end());
        EXPECT_NE(std::find(kept.begin(), kept.end(), std::string("my_best_099.fvr")), kept.end());
    }
}

// Every match's save lists the folder to keep the newest hundred. It once
// held the summaries of all of them at once (some 5.6 KB each), so the
// heap's high water rose with every recording while the folder filled, and
// a long sitting's resident memory crept by several kilobytes a match.
TEST(ReplayLibrary, ASaveListsTheFolderWithoutHoldingEveryRecording) {
    TempFolder folder;
    std::string why;
    for (int i = 0; i < REPLAYS_KEPT; ++i) {
        char date[32];
        std::snprintf(date, sizeof date, "2026-12-14 21:%02d:%02d", i / 60, i % 60);
        ASSERT_TRUE(writeReplayFile(folder.file("r" + std::to_string(i) + ".fvr"),
                                    named(date, "duel.txt", "A", "B"), &why))
            << why;
    }
    const long long before = heap::now.load();
    heap::peak = before;
    const std::vector<std::string> names = listReplayFiles(folder.path());
    const long long most = heap::peak.load() - before;
    ASSERT_EQ(names.size(), static_cast<std::size_t>(REPLAYS_KEPT));
    EXPECT_EQ(names.front(), "r99.fvr"); // the newest first, as ever
    EXPECT_EQ(names.back(), "r0.fvr");
    RecordProperty("most_bytes_held", static_cast<int>(most));
    EXPECT_LT(most, 64 * 1024) << most << " bytes held at once for " << names.size() << " files";
}

// A file whose recording cannot be read is placed by the file's own time.
TEST(ReplayLibrary, AnUnreadableFileIsOrderedByItsFileTime) {
    TempFolder folder;
    std::string why;
    ASSERT_TRUE(
        writeReplayFile(folder.file("b.fvr"), named("2020-01-01 12:00:00", "a", "b", "c"), &why));
    folder.write("a.fvr", "not a replay");
    folder.write("z.fvr", "not a replay either");
    const utimbuf old{1000000000, 1000000000}; // 2001
    ASSERT_EQ(utime(folder.file("z.fvr").c_str(), &old), 0);
    const std::vector<ListedReplay> listed = listReplays(folder.path());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "a.fvr"); // written now
    EXPECT_EQ(listed[1].name, "b.fvr"); // recorded 2020-01-01
    EXPECT_EQ(listed[2].name, "z.fvr"); // from 2001
    EXPECT_TRUE(listed[1].read.ok);
    EXPECT_FALSE(listed[0].read.ok);
}

// A save that fails says why it failed (a read-only replays/ was once
// logged as "No such file or directory", an error left from before).
TEST(ReplayLibrary, AFailedSaveGivesItsOwnReason) {
    TempFolder folder;
    const std::string replays = folder.file("replays");
    ASSERT_EQ(mkdir(replays.c_str(), 0777), 0);
    const Replay r = named("2026-12-14 21:30:05", "duel.txt", "A", "B");
    std::string name, why;
    errno = ENOENT; // what an earlier step may leave behind
    if (geteuid() == 0) {
        // The superuser writes into a read-only folder; a folder where the
        // file is begun fails the same way for everyone.
        ASSERT_EQ(mkdir((replays + "/" + replayFileName(r) + ".tmp").c_str(), 0777), 0);
        EXPECT_FALSE(saveReplay(replays, r, &name, &why));
        EXPECT_NE(why.find(": it is a folder, not a regular file"), std::string::npos) << why;
    } else {
        ASSERT_EQ(chmod(replays.c_str(), 0555), 0);
        EXPECT_FALSE(saveReplay(replays, r, &name, &why));
        EXPECT_NE(why.find(": Permission denied"), std::string::npos) << why;
        chmod(replays.c_str(), 0777);
    }
    EXPECT_EQ(why.find("No such file"), std::string::npos) << why;
}

TEST(ReplayLibrary, ResultLines) {
    Replay r = named("d", "a", "Alice", "Bob");
    r.constants.logicUpdatesPerSecond = 30;
    r.updates = 375;
    struct Case {
        ReplayResult result;
        const char* text;
    } cases[] = {
        {{true, false, 0, true, ENDING_DECIDED}, "Alice wins (flawless)"},
        {{true, true, 1, false, ENDING_DECIDED}, "Time up: Bob wins"},
        {{true, true, -1, false, ENDING_STOPPED}, "Time up: Draw"},
        {{false, false, -1, false, ENDING_STOPPED}, "Left after 12 s"},
        {{false, false, -1, false, ENDING_QUIT}, "Closed after 12 s"},
    };
    for (const Case& c : cases) {
        r.result = c.result;
        EXPECT_EQ(replayResultText(r), c.text);
    }
}
