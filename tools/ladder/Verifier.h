#pragma once
// Proving a reported result: the recording is read, checked against the match
// the ladder paired (the two names, the arena drawn, the ladder's tuning) and
// played back by the game's own runner (ferrovox-sim --replay), in a process
// of its own that is killed when it runs past its time. Runs on the service's
// worker threads, never on its request path.
#include "arena/Arena.h"
#include "config/Constants.h"
#include "ladder/Verdict.h"

#include <string>

struct VerifyJob {
    std::string matchId;
    int side = 0;
    std::string path;     // the recording, kept under its hash
    std::string names[2]; // green, red as paired
    Arena arena;          // the arena drawn for the match
    Constants tuning;     // the ladder's tuning
    std::uint8_t ending = 0;
    std::string sim;  // the runner
    int seconds = 20; // the playback's bound
    std::string clip; // where to draw the match's GIF clip ("" none)
};

struct VerifyResult {
    std::string matchId;
    int side = 0;
    RecordingReport report;
    double cpuSeconds = 0; // the playback's processor time
};

VerifyResult verifyRecording(const VerifyJob& job);
