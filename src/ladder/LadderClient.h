#pragma once
// A game's connection to the ladder service: one TCP connection, requests
// signed with the player's key over the service's challenge, answers read as
// they come. Nothing here waits unless asked to (waitFor); pump() moves the
// bytes both ways and is cheap to call every frame.
#include "ladder/Identity.h"
#include "ladder/LadderProtocol.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class LadderClient {
  public:
    LadderClient() = default;
    ~LadderClient();
    LadderClient(const LadderClient&) = delete;
    LadderClient& operator=(const LadderClient&) = delete;

    // Connects to SERVER[:PORT] (DEFAULT_LADDER_PORT) and reads the service's
    // WELCOME, waiting at most timeoutMs. False with error() set.
    bool connect(const std::string& server, const LadderKey& key, int timeoutMs);
    void close();
    bool connected() const { return fd_ >= 0 && !failed_; }
    const std::string& error() const { return error_; }

    // Sends a request, signed. False when the connection is gone.
    bool request(const LadderMessage& m);
    // Moves bytes both ways without waiting; answers go to the inbox.
    void pump();
    // The next answer received, if any.
    bool next(LadderMessage& out);
    // Waits (pumping) for an answer of one of the types, or an ERROR; other
    // answers that come first stay in the inbox. False on time-out or a lost
    // connection.
    bool waitFor(std::initializer_list<std::uint8_t> types, int timeoutMs, LadderMessage& out);

  private:
    bool readSome(int waitMs);
    bool flush(int waitMs);
    int fd_ = -1;
    bool failed_ = false;
    std::string error_;
    LadderKey key_;
    std::uint8_t challenge_[LADDER_CHALLENGE_SIZE] = {};
    std::uint32_t sequence_ = 1;
    LadderFramer framer_;
    std::vector<std::uint8_t> out_;
    std::deque<LadderMessage> inbox_;
};

// "HOST[:PORT]" split; false when it cannot be read.
bool splitLadderServer(const std::string& text, std::string& host, int& port);
