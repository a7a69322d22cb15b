#pragma once
// The runner on the ladder: a quick match (queue, pairing, the match through
// the meeting service, the recording sent and the verdict printed), and a
// spectator of a live match.
#include "NetRun.h"

#include <string>

// --ladder-claim-winner other: a result the match did not have.
constexpr int CLAIM_OTHER_RESULT = -3;

struct LadderRunOptions {
    std::string server; // the ladder, SERVER[:PORT]
    std::string keyFile = "ladder.key";
    bool watchable = true; // a hosted match may be watched
    std::int64_t alterUpdate =
        -1;               // the recording sent with one control of this update changed (to test it)
    int claimWinner = -2; // the recording sent claiming this winner, or CLAIM_OTHER_RESULT
    bool forgeOther = false; // the recording sent with the other tank's controls made up
    bool silent = false;     // no recording sent at all (to test what the other side's proves)
    int waitSeconds = 120;   // for a pairing, and again for the verdict
};

// Plays one quick match as n's side says (its script or computer driver,
// its name); the arena and the host come from the ladder.
int runLadderMatch(const LadderRunOptions& l, NetRunOptions n);

// One side of an unrated duel hosted through a meeting service (n), fed to
// spectators through the ladder service `server` as it plays.
int runWatchableNetMatch(const std::string& server, NetRunOptions n);

// Watches the live match of CODE and prints what the players print.
int runSpectator(const std::string& server, const std::string& code, const std::string& gfx,
                 std::int64_t every, std::int64_t hashEvery);
