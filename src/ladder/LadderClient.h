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

// What a screen or a match needs of its connection to the ladder (a
// LadderClient; tests script one). Nothing here waits.
class LadderLine {
  public:
    virtual ~LadderLine() = default;
    // Sends a request, signed. False when the connection is gone.
    virtual bool request(const LadderMessage& m) = 0;
    // Moves bytes both ways; answers go to the inbox.
    virtual void pump() = 0;
    // The next answer received, if any.
    virtual bool next(LadderMessage& out) = 0;
    // The service's welcome has come: requests may be sent.
    virtual bool ready() const = 0;
    virtual bool connected() const = 0;
    virtual const std::string& error() const = 0;
};

class LadderClient : public LadderLine {
  public:
    LadderClient() = default;
    ~LadderClient() override;
    LadderClient(const LadderClient&) = delete;
    LadderClient& operator=(const LadderClient&) = delete;

    // Connects to SERVER[:PORT] (DEFAULT_LADDER_PORT) and reads the service's
    // WELCOME, waiting at most timeoutMs. False with error() set.
    bool connect(const std::string& server, const LadderKey& key, int timeoutMs);
    // The same without waiting: pump() goes on with it and ready() says when
    // it is done. False at once (error() set) when the address cannot be read
    // or its host is not known.
    bool begin(const std::string& server, const LadderKey& key);
    bool ready() const override { return ready_ && connected(); }
    void close();
    bool connected() const override { return fd_ >= 0 && !failed_; }
    const std::string& error() const override { return error_; }

    bool request(const LadderMessage& m) override;
    void pump() override;
    bool next(LadderMessage& out) override;
    // Waits (pumping) for an answer of one of the types, or an ERROR; other
    // answers that come first stay in the inbox. False on time-out or a lost
    // connection.
    bool waitFor(std::initializer_list<std::uint8_t> types, int timeoutMs, LadderMessage& out);

  private:
    bool readSome(int waitMs);
    void finishConnecting();
    bool flush(int waitMs);
    int fd_ = -1;
    bool failed_ = false;
    bool connecting_ = false; // the TCP connection is not yet made
    bool ready_ = false;      // WELCOME has come
    std::string server_;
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
