#pragma once
// The runner's network match: one side of a duel over ENet, paced at the
// logic rate like the game, its tank driven by a key script or a computer
// driver.
#include "ai/AiLevel.h"
#include "config/Constants.h"
#include "match/MatchResult.h"
#include "session/NetworkMatch.h"

#include <cstdint>
#include <string>
#include <vector>

class MatchSession;
struct MatchWorld;

// What a caller of runNetMatch hears of the match as it goes (the ladder
// client streams its final updates and reports the room from here).
using NetRunHooks = NetMatchHooks;

// The tick line of a network match's update (as both sides print it), from
// the state after it, with its line end.
void netTickLine(char* out, std::size_t room, std::int64_t update, const MatchWorld& world);

struct NetRunOptions {
    bool host = false;
    int port = 0;
    std::string address;             // the guest's host
    std::string meet;                // a meeting service: the match goes through routers
    std::string code;                // the guest's room code (with meet)
    std::vector<std::string> locals; // the only local addresses offered (with meet)
    std::string name;
    const char* arena = nullptr;       // the host's arena
    const char* config = nullptr;      // the host's tuning
    const Constants* tuning = nullptr; // the host's tuning as given (the ladder's), over config
    const char* script = nullptr;
    bool ai = false;                   // this side's tank driven by a computer
    AiLevel aiLevel = AiLevel::Rookie; // (the host's green, the guest's red)
    std::uint32_t aiSeed = 1;
    std::string gfx;
    std::int64_t updates = -1; // the host's limit, used by both
    std::int64_t every = 1;
    std::int64_t hashEvery = 0;
    int inputDelay = -1;          // -1: chosen from the round trip
    int protocol = -1;            // another protocol version, to test refusals
    std::string version;          // another game version, to test refusals
    bool stats = false;           // measurements to stderr at the end
    const char* record = nullptr; // the replay of the match, written also on a disagreement
    std::string log;              // the network's log lines go to this file
    std::int64_t badHash = -1;    // this side's hash of that update sent altered (to test it)
    int junk = 0;                 // junk packets sent to the partner per update (to test it)
    bool badAck = false;          // every controls packet with an impossible acknowledgement
    NetRunHooks* hooks = nullptr; // told of the room, the start and every final update
};

int runNetMatch(const NetRunOptions& options);
