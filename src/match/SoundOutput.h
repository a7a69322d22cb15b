#pragma once
// Where match sounds go: Allegro's digital sample functions in the game, a
// recorder in tests and the headless runner. Sample ids are SampleId values.

class SoundOutput {
  public:
    virtual ~SoundOutput() = default;
    // Whether the sample slot holds a loaded sample.
    virtual bool hasSample(int id) const = 0;
    // play_sample: the voice, or -1.
    virtual int play(int id, int volume, int pan, int frequency, bool loop) = 0;
    virtual void adjust(int id, int volume, int pan, int frequency, bool loop) = 0;
    virtual void stop(int id) = 0;
    virtual void voiceSetVolume(int voice, int volume) = 0;
    virtual void voiceSetPan(int voice, int pan) = 0;
    virtual void voiceStop(int voice) = 0;
};
