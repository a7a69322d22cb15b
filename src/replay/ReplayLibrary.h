#pragma once
// The game's folder of recordings: file names that sort by date and say the
// arena and the players, the newest-first listing, the pruning to the newest
// ones, and the line a recording gets in the Replays list.
#include "replay/Replay.h"

#include <string>
#include <vector>

// How many recordings the game keeps (besides last.fvr).
constexpr int REPLAYS_KEPT = 100;
constexpr const char* LAST_REPLAY_NAME = "last.fvr";

// "2026-12-14_213005_rock_maze_Alice-vs-Bob.fvr": the date and time of the
// match start, the arena file's name without ".txt", the names; characters
// other than letters, digits, '-' and '_' become '_'.
std::string replayFileName(const Replay& replay);

// A replay file as a list shows it: its name, what its summary says
// (readReplaySummary) and the date it is ordered by: the recording's own
// date, or the file's time when the file cannot be read.
struct ListedReplay {
    std::string name;
    Replay replay;
    ReplayReadResult read;
    std::string when; // "YYYY-MM-DD HH:MM:SS"
};

// The .fvr files in the folder (without last.fvr), newest first by date
// (then by name); only their summaries are read. Empty when the folder
// cannot be read.
std::vector<ListedReplay> listReplays(const std::string& folder);
// Their names only, in the same order.
std::vector<std::string> listReplayFiles(const std::string& folder);

// Of names listed newest first, those beyond the newest `kept`.
std::vector<std::string> replaysBeyond(const std::vector<std::string>& newestFirst, int kept);

// Saves a finished recording into the folder (made if missing): under its
// own name (a "-2".."-99" suffix when that exists) and as last.fvr, both
// atomically; then removes all but the newest REPLAYS_KEPT by their dates,
// the one just saved always among those kept. Returns false
// with the reason when the recording could not be written; the folder is
// then as before except for what was already written.
bool saveReplay(const std::string& folder, const Replay& replay, std::string* savedName,
                std::string* why);

// "Alice wins (flawless)", "Draw", "Time up: Bob wins", "Left after 12 s"...
std::string replayResultText(const Replay& replay);
