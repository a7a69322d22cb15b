#include "replay/ReplayLibrary.h"

#include "core/Translate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Arena and player names are free text, so anything outside the plain set, path separators and
// dots included, becomes '_' byte by byte. An empty text gives "_", which keeps the parts of the
// name apart.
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

namespace {

// The .fvr files in the folder, without last.fvr, in the folder's order.
std::vector<std::string> replayNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || name == LAST_REPLAY_NAME || !endsWith(name, ".fvr"))
            continue;
        names.push_back(name);
    }
    closedir(dir);
    return names;
}

// The date a file is ordered by: its recording's own, or the file's time when
// it cannot be read. `replay` and `read` get its summary.
std::string orderedWhen(const std::string& path, Replay& replay, ReplayReadResult& read) {
    read = readReplaySummary(path, replay);
    if (read.ok)
        return replay.date;
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? replayDate(info.st_mtime) : std::string();
}

// Newest first by date, then by name.
template <typename Listed> void sortNewestFirst(std::vector<Listed>& listed) {
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return a.when != b.when ? b.when < a.when : b.name < a.name;
    });
}

} // namespace

std::vector<ListedReplay> listReplays(const std::string& folder) {
    std::vector<ListedReplay> listed;
    for (const std::string& name : replayNames(folder)) {
        ListedReplay r;
        r.name = name;
        r.when = orderedWhen(folder + "/" + name, r.replay, r.read);
        listed.push_back(std::move(r));
    }
    sortNewestFirst(listed);
    return listed;
}

std::vector<std::string> listReplayFiles(const std::string& folder) {
    // Only the names and dates are kept: every match's save lists the folder,
    // and a hundred summaries held at once would take half a megabyte.
    struct Dated {
        std::string name;
        std::string when;
    };
    std::vector<Dated> dated;
    Replay summary;
    ReplayReadResult read;
    for (const std::string& name : replayNames(folder))
        dated.push_back({name, orderedWhen(folder + "/" + name, summary, read)});
    sortNewestFirst(dated);
    std::vector<std::string> names;
    names.reserve(dated.size());
    for (Dated& d : dated)
        names.push_back(std::move(d.name));
    return names;
}

std::vector<std::string> replaysBeyond(const std::vector<std::string>& newestFirst, int kept) {
    if (kept < 0)
        kept = 0;
    // Returning early also keeps begin() + kept from running past the end. With five names and
    // kept 2, the last three are returned.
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
    // Each try starts from base, not from the previous name, so "x.fvr" is followed by "x-2.fvr"
    // and then "x-3.fvr", not "x-2-3.fvr".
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
    // The saved file was taken out of the list, so it fills one of the kept places itself: with
    // 100 others, 99 stay and the oldest goes.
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
