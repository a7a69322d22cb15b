// A long sitting in one game process: match after match against a computer
// opponent, as a player who presses ENTER for every rematch plays them, driven
// through the game's own screens and session code (the match screen, the
// session, the recorder, the replays folder, the register) on the scripted
// platform of the shell's tests: no display, a clock that moves when the loop
// waits. After every match it prints the process's resident memory, the
// bytes the heap holds and the open file descriptors:
//   match I rss KB heap BYTES fds N updates U
// and at the end, with --check-from K, whether resident memory after the last
// match is within --rss-slack KB of after match K, and the heap within
// --heap-slack bytes (exit code 1 when not).
//
//   session_soak GAME_DIR [--matches N] [--level 0..3] [--check-from K]
//                [--rss-slack KB] [--heap-slack BYTES] [--damage D]
#include "FakePlatform.h"

#include "players/ComputerPlayers.h"
#include "replay/ReplayLibrary.h"

#include <dirent.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Sample {
    long rssKb = 0;
    long long heapBytes = 0;
    int fds = 0;
};

Sample measure() {
    Sample s;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        long size = 0, resident = 0;
        if (std::fscanf(statm, "%ld %ld", &size, &resident) == 2)
            s.rssKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
        std::fclose(statm);
    }
    const struct mallinfo2 m = mallinfo2();
    s.heapBytes = static_cast<long long>(m.uordblks + m.hblkhd);
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* e = readdir(dir))
            s.fds += e->d_name[0] != '.';
        closedir(dir);
        --s.fds; // the listing's own
    }
    return s;
}

// The scripted platform with the test's records of frames and sounds emptied
// after every match and their room taken once (they would grow with the
// sitting; the game does not).
class SittingPlatform : public FakePlatform {
  public:
    SittingPlatform() {
        giveUpAfterUs = UINT64_MAX / 2;
        presentTimes.reserve(1u << 17);
    }
    // The player taps ESC over and over on the menus' keys: it leaves each
    // match's results screen at once (the match itself reads its own keys).
    ScreenKeys screenKeys() override {
        ScreenKeys keys = FakePlatform::screenKeys();
        keys.esc = (++screenPasses_ % 2) == 0;
        return keys;
    }
    void forget() {
        presentTimes.clear();
        sounds.calls.clear();
        sounds.plays.clear();
        sounds.stops.clear();
    }

  private:
    unsigned screenPasses_ = 0;
};

// The player's side of the sitting: a rematch as soon as a match is over.
class Rematches : public Screen {
  public:
    Rematches(GameState& game, SittingPlatform& platform, int matches, int level,
              std::vector<Sample>& samples, std::vector<long long>& updates)
        : game_(game), platform_(platform), matches_(matches), level_(level), samples_(samples),
          updates_(updates) {}

    ScreenStep pass(const ScreenKeys&) override {
        if (played_ >= matches_)
            return ScreenStep::close();
        startedAt_ = platform_.now;
        return ScreenStep::open(
            localMatchScreen(game_, LocalSides{"Player One", computerPlayerName(level_), true}));
    }
    void resumed(const ScreenKeys&) override {
        ++played_;
        platform_.forget();
        const Sample s = measure();
        samples_.push_back(s);
        // The match's length on the game's clock, in updates at its rate.
        const long long updates = static_cast<long long>(platform_.now - startedAt_) *
                                  game_.stage().tuning().logicUpdatesPerSecond / 1000000;
        updates_.push_back(updates);
        std::printf("match %d rss %ld heap %lld fds %d updates %lld\n", played_, s.rssKb,
                    s.heapBytes, s.fds, updates);
        std::fflush(stdout);
    }

  private:
    GameState& game_;
    SittingPlatform& platform_;
    int matches_;
    int level_;
    std::vector<Sample>& samples_;
    std::vector<long long>& updates_;
    int played_ = 0;
    std::uint64_t startedAt_ = 0;
};

bool number(const char* text, long long& out) {
    char* end = nullptr;
    out = std::strtoll(text, &end, 10);
    return end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    long long matches = 500, level = 2, checkFrom = 0, rssSlack = 256, heapSlack = 16384;
    double damage = -1;
    for (int i = 2; i + 1 < argc; i += 2) {
        long long v = 0;
        const std::string a = argv[i];
        if (a == "--damage") {
            damage = std::atof(argv[i + 1]);
            continue;
        }
        if (!number(argv[i + 1], v)) {
            std::fprintf(stderr, "session_soak: %s needs a number\n", a.c_str());
            return 2;
        }
        if (a == "--matches")
            matches = v;
        else if (a == "--level")
            level = v;
        else if (a == "--check-from")
            checkFrom = v;
        else if (a == "--rss-slack")
            rssSlack = v;
        else if (a == "--heap-slack")
            heapSlack = v;
        else {
            std::fprintf(stderr, "session_soak: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (argc < 2 || matches < 1 || level < 0 || level >= COMPUTER_PLAYER_COUNT ||
        checkFrom > matches) {
        std::fprintf(stderr, "usage: session_soak GAME_DIR [--matches N] [--level 0..3] "
                             "[--check-from K] [--rss-slack KB] [--heap-slack BYTES]\n");
        return 2;
    }

    SittingPlatform platform;
    std::unique_ptr<GameState> game = makeDrawingGameState(32, true, &platform);
    game->buildArenaList();
    if (damage >= 0)
        game->stage().tuning().damagePerHit = static_cast<float>(damage);
    quitFlag = false;
    // The soak's own records take their room at once: what grows is the game's.
    std::vector<Sample> samples;
    std::vector<long long> updates;
    samples.reserve(static_cast<std::size_t>(matches));
    updates.reserve(static_cast<std::size_t>(matches));
    runScreen(*game, std::make_unique<Rematches>(*game, platform, static_cast<int>(matches),
                                                 static_cast<int>(level), samples, updates));
    const std::string replays = game->replaysFolder();
    releaseDrawingGameState(*game);
    game.reset();

    if (static_cast<long long>(samples.size()) != matches) {
        std::fprintf(stderr, "session_soak: %zu of %lld matches played\n", samples.size(), matches);
        return 1;
    }
    const std::vector<std::string> kept = listReplayFiles(replays);
    std::printf("replays kept %zu\n", kept.size());
    if (checkFrom <= 0)
        return 0;
    const Sample& from = samples[static_cast<std::size_t>(checkFrom - 1)];
    const Sample& last = samples.back();
    const long rssGrowth = last.rssKb - from.rssKb;
    const long long heapGrowth = last.heapBytes - from.heapBytes;
    std::printf("after match %lld: rss %+ld KB, heap %+lld bytes, fds %+d by match %lld\n",
                checkFrom, rssGrowth, heapGrowth, last.fds - from.fds, matches);
    bool ok = true;
    if (rssGrowth > rssSlack) {
        std::fprintf(stderr, "session_soak: resident memory grew %ld KB (at most %lld)\n",
                     rssGrowth, rssSlack);
        ok = false;
    }
    if (heapGrowth > heapSlack) {
        std::fprintf(stderr, "session_soak: the heap grew %lld bytes (at most %lld)\n", heapGrowth,
                     heapSlack);
        ok = false;
    }
    if (last.fds != from.fds) {
        std::fprintf(stderr, "session_soak: %d file descriptors more\n", last.fds - from.fds);
        ok = false;
    }
    return ok ? 0 : 1;
}
