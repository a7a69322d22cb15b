#pragma once
// A rated match's side as the ladder hears it while it plays: the room
// reported once the host has one, this side's final updates streamed every
// second (the ladder keeps this side's own controls from them: the proof of
// what this side did; the host's also feed its spectators), and for a
// watchable hosted match its start and its end. The game and the runner
// both play rated matches through it; nothing here waits for the network.
#include "ladder/LadderClient.h"
#include "session/NetworkMatch.h"

#include <cstdint>
#include <string>
#include <vector>

class LadderReporter : public NetMatchHooks {
  public:
    // nowMs: a clock in milliseconds (the caller's).
    LadderReporter(LadderLine& line, std::string matchId, bool host, bool watchable,
                   std::int64_t (*nowMs)());

    void roomOpened(const std::string& code) override;
    void begun(const MatchSession& session, std::int64_t updateLimit) override;
    void finalUpdate(std::int64_t update, std::uint16_t controls) override;
    void pump() override;
    void ended(const Replay* recording) override;
    // The last updates at once, then (a watched match) its end with the
    // result's five bytes: over, time up, winner, flawless, ending. Once.
    void finish(const Replay* recording);

  private:
    void send();
    LadderLine& line_;
    std::string matchId_, code_;
    bool host_, watchable_;
    std::int64_t (*nowMs_)();
    bool feeding_ = false, finished_ = false;
    std::vector<std::uint16_t> pending_;
    std::int64_t firstPending_ = 0, lastSent_ = 0;
};
