#pragma once
// Match sounds through Allegro's digital sample functions.
#include "match/SoundOutput.h"

struct SAMPLE;

class AllegroSoundOutput : public SoundOutput {
  public:
    // samples: the game's 14 sample slots (entries may be null).
    explicit AllegroSoundOutput(SAMPLE* const* samples) : samples_(samples) {}
    bool hasSample(int id) const override;
    int play(int id, int volume, int pan, int frequency, bool loop) override;
    void adjust(int id, int volume, int pan, int frequency, bool loop) override;
    void stop(int id) override;
    void voiceSetVolume(int voice, int volume) override;
    void voiceSetPan(int voice, int pan) override;
    void voiceStop(int voice) override;

    // The player's effects volume in percent (0 with the sound off): every
    // volume the match asks for is scaled by it.
    int volumePercent = 100;

  private:
    int scaled(int volume) const { return volume * volumePercent / 100; }
    SAMPLE* const* samples_;
};
