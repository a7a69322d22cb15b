/*
 * Passes the match's sound requests to Allegro and drops those that cannot be met: an id out of
 * range or without a sample, or a negative voice. Volumes go through scaled() on the way, so 200
 * at 50 percent reaches the library as 100.
 */
#include "shell/AllegroSoundOutput.h"

#include "core/ResourceIds.h"

#include <allegro.h>

namespace {
bool validId(int id) {
    return id >= 0 && id < SFX_COUNT;
}
} // namespace

bool AllegroSoundOutput::hasSample(int id) const {
    return validId(id) && samples_[id];
}

int AllegroSoundOutput::play(int id, int volume, int pan, int frequency, bool loop) {
    if (!hasSample(id))
        return -1;
    // A negative result means no voice was obtained; the voice functions below ignore it, so
    // callers may pass it on unchecked.
    return play_sample(samples_[id], scaled(volume), pan, frequency, loop ? 1 : 0);
}

void AllegroSoundOutput::adjust(int id, int volume, int pan, int frequency, bool loop) {
    if (hasSample(id))
        adjust_sample(samples_[id], scaled(volume), pan, frequency, loop ? 1 : 0);
}

void AllegroSoundOutput::stop(int id) {
    if (hasSample(id))
        stop_sample(samples_[id]);
}

void AllegroSoundOutput::voiceSetVolume(int voice, int volume) {
    if (voice >= 0)
        voice_set_volume(voice, scaled(volume));
}

void AllegroSoundOutput::voiceSetPan(int voice, int pan) {
    if (voice >= 0)
        voice_set_pan(voice, pan);
}

void AllegroSoundOutput::voiceStop(int voice) {
    if (voice >= 0)
        voice_stop(voice);
}
