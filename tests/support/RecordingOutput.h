/*
 * Takes the place of a sound device: each sound call becomes one text line in calls through add,
 * while play and stop also keep their arguments as values. Tests look at these lists directly or
 * through count and playsOf. Nothing is heard, and hasSample answers from the loaded flags a test
 * can change.
 */
#pragma once
// A sound output that remembers every call: as one line in the runner's
// words (`calls`), and the plays and stops as values. Every sample slot
// counts as loaded unless a test unloads it.
#include "core/ResourceIds.h"
#include "match/SoundOutput.h"

#include <cstdio>
#include <string>
#include <vector>

class RecordingOutput : public SoundOutput {
  public:
    struct Play {
        int id, volume, pan, frequency;
        bool loop;
    };
    std::vector<std::string> calls;
    std::vector<Play> plays;
    std::vector<int> stops;
    bool loaded[SFX_COUNT];
    int nextVoice = 0;

    RecordingOutput() {
        for (bool& b : loaded)
            b = true;
    }
    bool hasSample(int id) const override { return id >= 0 && id < SFX_COUNT && loaded[id]; }
    int play(int id, int volume, int pan, int frequency, bool loop) override {
        const int voice = nextVoice++;
        plays.push_back({id, volume, pan, frequency, loop});
        // The text puts pan before volume, unlike the parameters: volume 90 and pan -20 read as
        // "-20 90". The voice comes last, so later volume, pan and voicestop lines can be matched
        // to it.
        add("play %s %d %d %d %d %d", sampleIdNames[id], pan, volume, frequency, loop ? 1 : 0,
            voice);
        return voice;
    }
    void adjust(int id, int volume, int pan, int frequency, bool loop) override {
        add("adjust %s %d %d %d %d", sampleIdNames[id], pan, volume, frequency, loop ? 1 : 0);
    }
    void stop(int id) override {
        stops.push_back(id);
        add("stop %s", sampleIdNames[id]);
    }
    void voiceSetVolume(int voice, int volume) override { add("volume %d %d", voice, volume); }
    void voiceSetPan(int voice, int pan) override { add("pan %d %d", voice, pan); }
    void voiceStop(int voice) override { add("voicestop %d", voice); }

    // Calls whose text starts with prefix.
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0)
                ++n;
        return n;
    }
    int playsOf(int id) const {
        int n = 0;
        for (const Play& p : plays)
            n += p.id == id;
        return n;
    }
    // Leaves loaded and nextVoice alone: after two plays and a clear, the next play still gets
    // voice 2.
    void clear() {
        calls.clear();
        plays.clear();
        stops.clear();
    }

  private:
    template <typename... Args> void add(const char* format, Args... args) {
        char line[160];
        // Longer text is cut to 159 characters plus the terminator.
        std::snprintf(line, sizeof line, format, args...);
        calls.push_back(line);
    }
};
