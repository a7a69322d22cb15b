/*
 * Streams one WAV file from disk into an Allegro audio stream. play() walks the file's chunks,
 * notes where the samples start and how many bytes they take, opens the stream and gives it its
 * first buffers; after that the sound lasts only while refill() keeps being called. fill() reads
 * from the file's own position, which at_ follows as an offset into the data, so the two must move
 * together. stop() returns to the idle state and is also the way out of each failed check in
 * play().
 */
#include "shell/AllegroMusic.h"

#include "core/Files.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>

namespace {

std::uint32_t le32(const unsigned char* p) {
    // Built byte by byte, so the result does not depend on the machine's byte order or on
    // alignment.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// The voice volume (0..255) for a percentage.
int voiceVolume(int percent) {
    // 50 percent gives 50 * 255 / 100 = 127.
    return percent <= 0 ? 0 : percent >= 100 ? 255 : percent * 255 / 100;
}

} // namespace

bool AllegroMusic::play(const std::string& path) {
    stop();
    std::string reason;
    file_ = openRegularFile(path.c_str(), FileMode::Read, &reason);
    if (!file_)
        return false;
    // RIFF, WAVE, then chunks: "fmt " must say PCM, 2 channels, 16 bits.
    unsigned char head[12];
    bool format = false;
    int rate = 0;
    if (std::fread(head, 1, 12, file_) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        stop();
        return false;
    }
    for (;;) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, file_) != 8) {
            stop();
            return false;
        }
        const long size = static_cast<long>(le32(chunk + 4));
        // The upper bound keeps the read inside fmt[64]; a size out of range is skipped like an
        // unknown chunk, so format stays false.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size < 64) {
            unsigned char fmt[64];
            if (std::fread(fmt, 1, static_cast<std::size_t>(size), file_) !=
                static_cast<std::size_t>(size)) {
                stop();
                return false;
            }
            format = le16(fmt) == 1 && le16(fmt + 2) == 2 && le16(fmt + 14) == 16;
            rate = static_cast<int>(le32(fmt + 4));
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            dataStart_ = std::ftell(file_);
            // Cut to whole frames of 4 bytes: 10003 becomes 10000.
            dataBytes_ = size - size % 4;
            break;
        } else if (std::fseek(file_, size + (size & 1), SEEK_CUR) != 0) {
            stop();
            return false;
        }
    }
    // Also refuses a data chunk met before its format, and a piece shorter than one buffer (16384
    // bytes).
    if (!format || rate < 8000 || rate > 48000 || dataBytes_ < 4 * BUFFER_FRAMES) {
        stop();
        return false;
    }
    at_ = 0;
    stream_ = play_audio_stream(BUFFER_FRAMES, 16, TRUE, rate, voiceVolume(volume_), 128);
    if (!stream_) {
        stop();
        return false;
    }
    path_ = path;
    refill();
    return true;
}

void AllegroMusic::stop() {
    if (stream_)
        stop_audio_stream(stream_);
    stream_ = nullptr;
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
    path_.clear();
}

void AllegroMusic::setVolume(int percent) {
    volume_ = percent;
    if (stream_)
        voice_set_volume(stream_->voice, voiceVolume(percent));
}

void AllegroMusic::refill() {
    if (!stream_)
        return;
    while (void* buffer = get_audio_stream_buffer(stream_)) {
        fill(static_cast<std::uint16_t*>(buffer));
        free_audio_stream_buffer(stream_);
    }
}

// One buffer of frames from where the piece is, on round its end: Allegro
// plays unsigned samples, the file holds signed ones.
bool AllegroMusic::fill(std::uint16_t* out) {
    // Counted in samples, two to a frame, while at_ and the reads count bytes.
    std::size_t want = 2u * BUFFER_FRAMES;
    std::size_t done = 0;
    unsigned char bytes[4 * BUFFER_FRAMES];
    while (done < want) {
        if (at_ >= dataBytes_) {
            at_ = 0;
            if (std::fseek(file_, dataStart_, SEEK_SET) != 0)
                break;
        }
        const long left = dataBytes_ - at_;
        const std::size_t ask =
            std::min<std::size_t>(2 * (want - done), static_cast<std::size_t>(left));
        const std::size_t got = std::fread(bytes, 1, ask, file_);
        if (got < 2)
            break;
        // Flipping the top bit moves signed to unsigned: 0 becomes 0x8000, -1 becomes 0x7FFF.
        for (std::size_t i = 0; i + 1 < got; i += 2)
            out[done++] = static_cast<std::uint16_t>(le16(bytes + i) ^ 0x8000u);
        at_ += static_cast<long>(got - got % 2);
    }
    for (; done < want; ++done)
        out[done] = 0x8000u; // silence where the file failed
    return true;
}
