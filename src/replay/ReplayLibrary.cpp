#include "replay/ReplayLibrary.h"

#include "core/Translate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

std::string safePart(const std::string& text, std::size_t most) {
    std::string out;
    for (char c : text) {
        if (out.size() >= most)
            break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += plain ? c : '_';
    }
    return out.empty() ? std::string("_") : out;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

} // namespace

std::string replayFileName(const Replay& replay) {
    // "YYYY-MM-DD HH:MM:SS" -> "YYYY-MM-DD_HHMMSS"
    std::string date;
    for (char c : replay.date) {
        if (c == ' ')
            date += '_';
        else if (c != ':')
            date += c;
    }
    std::string arena = replay.arenaName;
    if (endsWith(arena, ".txt"))
        arena.resize(arena.size() - 4);
    return safePart(date, 32) + "_" + safePart(arena, 40) + "_" +
           safePart(replay.players[0].name, 24) + "-vs-" + safePart(replay.players[1].name, 24) +
           ".fvr";
}

std::vector<ListedReplay> listReplays(const std::string& folder) {
    std::vector<ListedReplay> listed;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return listed;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || name == LAST_REPLAY_NAME || !endsWith(name, ".fvr"))
            continue;
        ListedReplay r;
        r.name = name;
        listed.push_back(r);
    }
    closedir(dir);
    for (ListedReplay& r : listed) {
        const std::string path = folder + "/" + r.name;
        r.read = readReplaySummary(path, r.replay);
        r.when = r.read.ok ? r.replay.date : std::string();
        struct stat info;
        if (r.when.empty() && stat(path.c_str(), &info) == 0)
            r.when = replayDate(info.st_mtime);
    }
    std::sort(listed.begin(), listed.end(), [](const ListedReplay& a, const ListedReplay& b) {
        return a.when != b.when ? b.when < a.when : b.name < a.name; // newest first
    });
    return listed;
}

std::vector<std::string> listReplayFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (const ListedReplay& r : listReplays(folder))
        names.push_back(r.name);
    return names;
}

std::vector<std::string> replaysBeyond(const std::vector<std::string>& newestFirst, int kept) {
    if (kept < 0)
        kept = 0;
    if (static_cast<int>(newestFirst.size()) <= kept)
        return {};
    return std::vector<std::string>(newestFirst.begin() + kept, newestFirst.end());
}

bool saveReplay(const std::string& folder, const Replay& replay, std::string* savedName,
                std::string* why) {
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        if (why)
            *why = "cannot make the folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    std::string base = replayFileName(replay);
    std::string name = base;
    for (int n = 2; exists(folder + "/" + name) && n < 100; ++n)
        name = base.substr(0, base.size() - 4) + "-" + std::to_string(n) + ".fvr";
    if (!writeReplayFile(folder + "/" + name, replay, why))
        return false;
    if (savedName)
        *savedName = name;
    if (!writeReplayFile(folder + "/" + LAST_REPLAY_NAME, replay, why))
        return false;
    // The newest by their own dates are kept, and never at the cost of the
    // one just saved (whatever the others' dates say).
    std::vector<std::string> others = listReplayFiles(folder);
    others.erase(std::remove(others.begin(), others.end(), name), others.end());
    for (const std::string& old : replaysBeyond(others, REPLAYS_KEPT - 1))
        std::remove((folder + "/" + old).c_str());
    return true;
}

std::string replayResultText(const Replay& replay) {
    const ReplayResult& r = replay.result;
    if (!r.over) {
        const std::int32_t rate = replay.constants.logicUpdatesPerSecond;
        const long long seconds = rate > 0 ? replay.updates / rate : 0;
        // Translators: the match was closed (the game ended) or left (ESC)
        // after a number of seconds.
        return fillIn(r.ending == ENDING_QUIT ? tr("Closed after %s s") : tr("Left after %s s"),
                      {std::to_string(seconds)});
    }
    const std::string outcome = r.winner != 0 && r.winner != 1
                                    ? std::string(tr("Draw"))
                                    : fillIn(r.flawless ? tr("%s wins (flawless)") : tr("%s wins"),
                                             {replay.players[r.winner].name});
    return r.timeUp ? fillIn(tr("Time up: %s"), {outcome}) : outcome;
}
