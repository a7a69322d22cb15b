// Match sounds through Allegro with its silent driver: a loaded sample gets
// a voice, a missing or unknown sample gives -1 and is never handed to
// Allegro, and stopping or moving voice -1 does nothing.
#include "ShellFixture.h"
#include "shell/AllegroSoundOutput.h"

#include <gtest/gtest.h>

namespace {

TEST(AllegroSoundOutput, MissingSamplesAreSilenceAndLoadedOnesPlay) {
    startAllegroWithoutDisplay();
    ASSERT_EQ(install_sound(DIGI_NONE, MIDI_NONE, nullptr), 0);
    SAMPLE* samples[SFX_COUNT] = {};
    samples[SFX_BOOM] = create_sample(8, 0, 11025, 2000);
    ASSERT_NE(samples[SFX_BOOM], nullptr);
    AllegroSoundOutput output(samples);

    for (int id : {-1, int(SFX_ALARM), int(SFX_TRACKSROTATE_P2), int(SFX_COUNT), 1000}) {
        EXPECT_FALSE(output.hasSample(id)) << id;
        EXPECT_EQ(output.play(id, 255, 127, 1000, false), -1) << id;
        output.adjust(id, 255, 127, 500, true);
        output.stop(id);
    }
    EXPECT_TRUE(output.hasSample(SFX_BOOM));
    const int voice = output.play(SFX_BOOM, 255, 127, 1000, true);
    EXPECT_GE(voice, 0);
    output.adjust(SFX_BOOM, 100, 30, 0, true);
    output.voiceSetVolume(voice, 80);
    output.voiceSetPan(voice, 200);
    output.voiceStop(voice);
    output.stop(SFX_BOOM);
    for (int v : {-1, -7}) {
        output.voiceSetVolume(v, 10);
        output.voiceSetPan(v, 10);
        output.voiceStop(v);
    }
    remove_sound();
    destroy_sample(samples[SFX_BOOM]);
}

} // namespace
