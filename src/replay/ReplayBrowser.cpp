// The Replays screen's decisions (see ReplayBrowser.h).
#include "replay/ReplayBrowser.h"

#include "core/ShortenText.h"
#include "core/Translate.h"
#include "replay/ReplayLibrary.h"

#include <algorithm>
#include <utility>

std::string replayListLine(const std::string& file, const Replay& replay,
                           const ReplayReadResult& read) {
    if (!read.ok)
        return shortenText(fillIn(tr("%s  (cannot be read)"), {file}), REPLAY_LINE_CHARS);
    std::string arena = replay.arenaName;
    if (arena.size() > 4 && arena.compare(arena.size() - 4, 4, ".txt") == 0)
        arena.resize(arena.size() - 4);
    const std::string players =
        // Translators: the green player's name, then the red one's.
        fillIn(tr("%s vs %s"), {replay.players[0].name, replay.players[1].name});
    std::string line =
        replay.date.substr(0, 16) + "  " + arena + "  " + players + "  " + replayResultText(replay);
    return shortenText(line, REPLAY_LINE_CHARS);
}

ReplayBrowser::ReplayBrowser(const std::string& folder) : folder_(folder) {
    // Only each file's head and result are read for its line: a folder of
    // huge files opens as fast as one of small ones. The whole file is read
    // (and checked) when it is chosen.
    for (const ListedReplay& listed : listReplays(folder)) {
        // Both lists grow together, so one index stands for a file and its line.
        files_.push_back(listed.name);
        lines_.push_back(replayListLine(listed.name, listed.replay, listed.read));
    }
}

ReplayBrowser::ReplayBrowser(const std::string& folder, std::vector<std::string> files,
                             std::vector<std::string> lines)
    : folder_(folder), files_(std::move(files)), lines_(std::move(lines)) {}

void ReplayBrowser::open(const ScreenKeys& keys) {
    keys_.reset();
    keys_.sample(keys);
    // Forces a draw even though the selection has not moved.
    draw_ = true;
}

void ReplayBrowser::returned(const ScreenKeys& keys) {
    open(keys);
}

ReplayBrowser::Pass ReplayBrowser::pass(const ScreenKeys& keys) {
    Pass out;
    keys_.sample(keys);
    const int count = static_cast<int>(files_.size());
    const int was = selected_;
    if (keys_.pressed(&ScreenKeys::up))
        --selected_;
    if (keys_.pressed(&ScreenKeys::down))
        ++selected_;
    if (keys_.pressed(&ScreenKeys::pgUp))
        selected_ -= REPLAY_LIST_ROWS;
    if (keys_.pressed(&ScreenKeys::pgDn))
        selected_ += REPLAY_LIST_ROWS;
    // The lower bound is applied last: an empty list gives count - 1 = -1, which becomes 0.
    selected_ = std::max(0, std::min(selected_, count - 1));
    // The window moves only as far as needed to keep the selection on its first or last row.
    if (selected_ < top_)
        top_ = selected_;
    if (selected_ >= top_ + REPLAY_LIST_ROWS)
        top_ = selected_ - REPLAY_LIST_ROWS + 1;
    // A pass that leaves or plays returns before draw_ is cleared, so a pending draw is kept for a
    // later pass.
    draw_ = draw_ || selected_ != was;
    if (keys_.released(&ScreenKeys::esc)) {
        out.leave = true;
        return out;
    }
    if (keys_.released(&ScreenKeys::enter) && count > 0) {
        out.play = true;
        return out;
    }
    out.draw = draw_;
    draw_ = false;
    return out;
}

bool ReplayBrowser::choose(Replay& replay, std::string& message, std::string& logLine) const {
    if (files_.empty())
        return false;
    const std::string path = folder_ + "/" + files_[static_cast<std::size_t>(selected_)];
    const ReplayReadResult read = readReplayFile(path, replay);
    if (read.ok)
        return true;
    logLine = "cannot play the replay " + path + ": " + read.text();
    // (What is wrong with the file is said in English, as the log and the
    // runner say it.)
    message = fillIn(tr("This replay cannot be read: %s"), {read.text()});
    return false;
}
