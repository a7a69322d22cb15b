#pragma once
// The meeting protocol over a stream (TCP), for networks that let no UDP
// out: each message is written as its size (2 bytes, high byte first) and
// then the very bytes of its datagram, requests padded as ever, so the
// service reads them with the same decoder and answers them by the same
// rules. A size of 0 or above MEET_MAX_PACKET ends the stream (nothing after
// it can be found again): the reader says so and the connection is closed.
//
// Instance N of a service takes the meeting over TCP at
// meetStreamPort(port, N): the meeting's port itself for instance 0, which
// also creates the rooms asked for over TCP.
#include "meet/MeetProtocol.h"

#include <cstddef>
#include <cstdint>

constexpr std::size_t MEET_FRAME_HEADER = 2;
constexpr std::size_t MEET_MAX_FRAME = MEET_FRAME_HEADER + MEET_MAX_PACKET;

// The TCP port instance N takes the meeting at, given the meeting's port;
// 0 when that would pass 65535.
int meetStreamPort(int port, int instance);

// Writes one message (1 to MEET_MAX_PACKET bytes) as it goes on a stream
// into out (room for MEET_MAX_FRAME bytes); its size there, 0 when the
// message's size cannot be framed.
std::size_t meetFrame(const std::uint8_t* message, std::size_t size, std::uint8_t* out);

// Cuts a stream into its messages, holding at most one frame's bytes. Use:
// read into space() at most room() bytes, tell added(n), then call next()
// until it answers More (or Broken) before reading again.
class MeetFrameReader {
  public:
    enum class Next {
        Frame,  // data and size hold the next message (valid until the next call)
        More,   // no whole message yet: read more
        Broken, // a size no message has: the stream cannot be read any further
    };

    std::uint8_t* space() { return buffer_ + have_; }
    std::size_t room() const { return broken_ ? 0 : sizeof buffer_ - have_; }
    void added(std::size_t n) { have_ += n < room() ? n : room(); }
    Next next(const std::uint8_t*& data, std::size_t& size);
    // Bytes held of a message not yet whole.
    std::size_t pending() const { return have_ - at_; }

  private:
    std::uint8_t buffer_[MEET_MAX_FRAME] = {};
    std::size_t have_ = 0; // bytes in buffer_
    std::size_t at_ = 0;   // where the next frame starts
    bool broken_ = false;
};
