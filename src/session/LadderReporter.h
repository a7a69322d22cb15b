#pragma once
// A match's side as the ladder hears it while it plays. In a rated match:
// the room reported once the host has one, this side's final updates
// streamed every second (the ladder keeps this side's own controls from
// them: the proof of what this side did; the host's also feed its
// spectators), and for a watchable hosted match its start and its end. In
// an unrated duel (no match id) only a host that allows watching is heard:
// its start, its final updates (FEED) and its end, under its room code. The
// game and the runner both play through it; nothing here waits.
#include "ladder/LadderClient.h"
#include "session/NetworkMatch.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LadderReporter : public NetMatchHooks {
  public:
    // matchId: the rated match, or "" for an unrated duel; nowMs: a clock in
    // milliseconds (the caller's).
    LadderReporter(LadderLine& line, std::string matchId, bool host, bool watchable,
                   std::function<std::int64_t()> nowMs);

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
    std::function<std::int64_t()> nowMs_;
    bool feeding_ = false, finished_ = false;
    std::vector<std::uint16_t> pending_;
    std::int64_t firstPending_ = 0, lastSent_ = 0;
};
