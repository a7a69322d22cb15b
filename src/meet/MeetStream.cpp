/*
 * Puts messages on a stream behind a two-byte size and cuts them out again; the reader hands out
 * frames in place and moves the leftover bytes to the front only once no whole frame remains.
 */
#include "meet/MeetStream.h"

#include <cstring>

int meetStreamPort(int port, int instance) {
    const int p = port + instance;
    return p > 65535 ? 0 : p;
}

std::size_t meetFrame(const std::uint8_t* message, std::size_t size, std::uint8_t* out) {
    if (size == 0 || size > MEET_MAX_PACKET)
        return 0;
    out[0] = static_cast<std::uint8_t>(size >> 8);
    out[1] = static_cast<std::uint8_t>(size);
    std::memcpy(out + MEET_FRAME_HEADER, message, size);
    return MEET_FRAME_HEADER + size;
}

MeetFrameReader::Next MeetFrameReader::next(const std::uint8_t*& data, std::size_t& size) {
    if (broken_)
        return Next::Broken;
    const std::size_t held = have_ - at_;
    if (held >= MEET_FRAME_HEADER) {
        const std::size_t n = std::size_t{buffer_[at_]} << 8 | buffer_[at_ + 1];
        // Checked as soon as the size is held: a larger frame could not fit in buffer_, so the
        // answer would stay More with room() at 0.
        if (n == 0 || n > MEET_MAX_PACKET) {
            broken_ = true;
            return Next::Broken;
        }
        if (held >= MEET_FRAME_HEADER + n) {
            data = buffer_ + at_ + MEET_FRAME_HEADER;
            size = n;
            at_ += MEET_FRAME_HEADER + n;
            return Next::Frame;
        }
    }
    // The rest goes to the front, so that the frame it begins fits whole.
    std::memmove(buffer_, buffer_ + at_, held);
    have_ = held;
    at_ = 0;
    return Next::More;
}
