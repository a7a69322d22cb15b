#pragma once
// The music, streamed: a piece's WAV file (16-bit stereo, music/*.wav, made
// by tools/assets/music from its score) read a buffer at a time into one of
// Allegro's audio streams and looped at its end, so a piece of a minute costs
// a few kilobytes of memory and a read now and then. refill() hands the
// stream what it asks for; it is called between the screen loop's passes.
#include <cstdint>
#include <cstdio>
#include <string>

struct AUDIOSTREAM;

class AllegroMusic {
  public:
    AllegroMusic() = default;
    ~AllegroMusic() { stop(); }
    AllegroMusic(const AllegroMusic&) = delete;
    AllegroMusic& operator=(const AllegroMusic&) = delete;

    // Plays the piece at path from its start (the one playing stops); false
    // when its file cannot be read as one (nothing plays then).
    bool play(const std::string& path);
    void stop();
    // The music's volume in percent (0: silent; the stream keeps its place).
    void setVolume(int percent);
    // Fills every buffer the stream has played.
    void refill();
    bool playing() const { return stream_ != nullptr; }
    const std::string& piece() const { return path_; }

    // Frames in each of the stream's buffers: 186 ms at 22050 Hz, longer
    // than the loop ever waits between two refills.
    static constexpr int BUFFER_FRAMES = 4096;

  private:
    bool fill(std::uint16_t* out);
    std::FILE* file_ = nullptr;
    AUDIOSTREAM* stream_ = nullptr;
    std::string path_;
    long dataStart_ = 0;
    long dataBytes_ = 0;
    long at_ = 0; // bytes into the data
    int volume_ = 100;
};
