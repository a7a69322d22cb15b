#pragma once
// One TCP connection to a meeting service carrying framed meeting messages
// (meet/MeetStream.h): how a game meets from a network that lets no UDP
// out. Nothing here blocks; the caller's pump moves the bytes.
#include "meet/MeetStream.h"

#include <cstddef>
#include <cstdint>

class MeetStreamClient {
  public:
    MeetStreamClient() = default;
    ~MeetStreamClient();
    MeetStreamClient(const MeetStreamClient&) = delete;
    MeetStreamClient& operator=(const MeetStreamClient&) = delete;

    // Sends one message whole to address (network order):port, connecting
    // first when not connected there. While an earlier message waits to go
    // out, this one takes its place if none of it went yet, else it is
    // dropped (the stream must carry whole messages; a request unanswered
    // is sent again anyway).
    void send(std::uint32_t address, int port, const std::uint8_t* message, std::size_t size);
    // Moves what waits to go out and takes in what came: the next message
    // into out (MEET_MAX_PACKET bytes), false when there is none now. A
    // connection refused, closed or unreadable is closed here; the next send
    // opens a new one.
    bool receive(std::uint8_t* out, std::size_t& size);
    void close();
    bool open() const { return fd_ >= 0; }

  private:
    bool connect(std::uint32_t address, int port);
    // Whether the connection is up (false while connecting; closed on failure).
    bool connected();
    void flush();

    int fd_ = -1;
    std::uint32_t address_ = 0;
    int port_ = 0;
    bool connecting_ = false;
    std::uint8_t pending_[MEET_MAX_FRAME] = {};
    std::size_t pendingSize_ = 0, pendingSent_ = 0;
    MeetFrameReader reader_;
};
