// Match sound control against a recorder: placement, the track rumble and
// its damaged samples, the turning grind, one-shots and the clock alarm.
#include "MatchTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

TEST(SoundValues, PanVolumeAndFrequencyForThePanelPositions) {
    Constants constants;
    MatchSound s;
    s.constants = &constants;
    struct Case {
        float x;
        int pan, reversed;
    } pans[] = {{36, 14, 241}, {90, 35, 220}, {320, 127, 128}, {550, 219, 36}, {604, 240, 15},
                {0, 0, 255},   {640, 255, 0}, {128, 51, 204},  {799, 255, 0},  {-30, 0, 255}};
    for (const Case& c : pans) {
        constants.reverseStereo = false;
        EXPECT_EQ(s.panFor(c.x), c.pan) << c.x;
        constants.reverseStereo = true;
        EXPECT_EQ(s.panFor(c.x), c.reversed) << c.x;
    }
    struct Volume {
        float y;
        int volume;
    } volumes[] = {{240, 255}, {600, 75}, {0, 135}, {241, 255}, {242, 254}, {-1000, 0}};
    for (const Volume& v : volumes)
        EXPECT_EQ(MatchSound::volumeFor(v.y), v.volume) << v.y;
    EXPECT_EQ(MatchSound::frequencyFor(1.0f), 1000);
    EXPECT_EQ(MatchSound::frequencyFor(0.5f), 500);
    EXPECT_EQ(MatchSound::frequencyFor(0.9375f), 937);
    EXPECT_EQ(MatchSound::frequencyFor(0.0f), 0);
    // The product is a float before it is truncated: 0.9f is 0.89999998 and
    // 0.29f is 0.28999999, yet they play at 900 and 290, not 899 and 289.
    EXPECT_EQ(MatchSound::frequencyFor(0.9f), 900);
    EXPECT_EQ(MatchSound::frequencyFor(0.29f), 290);
    EXPECT_EQ(MatchSound::frequencyFor(1.05f / 1.75f * 1.5f), 900);
    // Nonsense in, no undefined conversion out.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(s.panFor(nan), 255); // reversed: 255 - 0
    EXPECT_EQ(MatchSound::volumeFor(nan), 0);
    EXPECT_EQ(MatchSound::frequencyFor(nan), 0);
    EXPECT_GT(MatchSound::frequencyFor(inf), 0);
    EXPECT_EQ(MatchSound::volumeFor(inf), 0);
}

TEST(SoundCalls, NothingWhenDisabledOrTheSampleIsMissing) {
    RecordingOutput out;
    MatchSound s;
    s.output = &out;
    EXPECT_EQ(s.playSound(SFX_BOOM, 100, 240, 1, false), -1);
    s.adjustSound(SFX_BOOM, 100, 240, 1, false);
    s.moveVoice(3, 1, 1);
    s.stopAll();
    EXPECT_TRUE(out.calls.empty());

    s.enabled = true;
    out.loaded[SFX_BOOM] = false;
    EXPECT_EQ(s.playSound(SFX_BOOM, 100, 240, 1, false), -1);
    s.adjustSound(SFX_BOOM, 100, 240, 1, false);
    s.stopSample(SFX_BOOM);
    s.moveVoice(-1, 1, 1);
    EXPECT_TRUE(out.calls.empty());

    EXPECT_EQ(s.playSoundAt(SFX_SWITCH, 604.0f), 0);
    s.moveVoice(0, 320.0f, 600.0f);
    s.stopAll(); // every loaded sample: 13 of the 14 here
    ASSERT_EQ(out.calls.size(), 3u + 13u);
    EXPECT_EQ(out.calls[0], "play SFX_SWITCH 240 255 1000 0 0");
    EXPECT_EQ(out.calls[1], "volume 0 75");
    EXPECT_EQ(out.calls[2], "pan 0 127");
    EXPECT_EQ(out.count("stop SFX_BOOM"), 0);
    EXPECT_EQ(out.count("stop SFX_TRACKSROTATE_P2"), 1);
}

TEST(SoundCalls, TrackSamplesSwapAt70And30PercentArmour) {
    RecordingOutput out;
    MatchSound s;
    s.output = &out;
    s.enabled = true;
    Tank t;
    t.resetTank({9, 3}, 0.0f, 100.0f);
    struct Step {
        float armour, speed;
        const char* expected; // the last call of the update
        int calls;
    } steps[] = {
        {100, 1.75f, "play SFX_TRACKBASE_P1 44 223 1000 1 0", 1},
        {100, 0.875f, "adjust SFX_TRACKBASE_P1 44 223 500 1", 1},
        {80, 0.875f, "adjust SFX_TRACKBASE_P1 44 223 500 1", 1},
        {70, 0.875f, "play SFX_TRACKDAMAGED2_P1 44 223 750 1 1", 4},
        {60, 0.875f, "adjust SFX_TRACKDAMAGED2_P1 44 223 750 1", 1},
        {30, 0.4375f, "play SFX_TRACKDAMAGED_P1 44 223 937 1 2", 4},
        {20, 0.0f, "adjust SFX_TRACKDAMAGED_P1 44 223 0 1", 1},
        {20, 0.0f, "adjust SFX_TRACKDAMAGED_P1 44 223 0 1", 4},
    };
    for (const Step& st : steps) {
        t.armor = st.armour;
        t.speed = st.speed;
        std::size_t before = out.calls.size();
        s.trackSound(0, t, 1.75f, 100.0f);
        EXPECT_EQ(out.calls.back(), st.expected) << st.armour << " " << st.speed;
        EXPECT_EQ(static_cast<int>(out.calls.size() - before), st.calls);
    }
    // The swap stops all three of the tank's track samples first.
    EXPECT_EQ(out.count("stop SFX_TRACKBASE_P1"), 3);
    EXPECT_EQ(out.count("stop SFX_TRACKDAMAGED_P1"), 3);
    EXPECT_EQ(out.count("stop SFX_TRACKBASE_P2"), 0);
}

TEST(SoundCalls, TrackStateIsKeptWhileSoundIsOff) {
    MatchSound s; // no output, disabled
    Tank t;
    t.resetTank({0, 0}, 0.0f, 100.0f);
    t.armor = 20.0f;
    t.speed = 1.0f;
    s.trackSound(1, t, 1.75f, 100.0f);
    EXPECT_EQ(s.trackSampleInUse[1], SFX_TRACKDAMAGED_P2);
    EXPECT_EQ(s.lastTrackSpeed[1], 1.0f);
}

TEST(SoundCalls, ClockAlarmOncePerEvenSecondFromThirty) {
    RecordingOutput out;
    MatchSound s;
    s.output = &out;
    s.enabled = true;
    for (int seconds : {45, 31, 30, 30, 30, 29, 28, 28, 3, 2, 0, 0, 0})
        s.clockAlarm(seconds);
    EXPECT_EQ(out.count("play SFX_ALARM 127 255 1000 0"), 4); // 30, 28, 2, 0
    s.matchStarted();
    s.clockAlarm(0); // a new match hears it again
    EXPECT_EQ(out.count("play SFX_ALARM"), 5);
}

TEST(MatchSounds, RumbleStartsTheUpdateAfterMovingAndStopsOneAfterStopping) {
    TestMatch m;
    m.begin();
    m.parkRed();
    m.keys("0 D down\n1 D up\n40 D down\n41 D up");
    std::vector<std::string> perUpdate;
    for (int i = 0; i < 70; ++i) {
        m.output.calls.clear();
        m.step();
        std::string greenTrack;
        for (const std::string& c : m.output.calls)
            if (c.find("TRACKBASE_P1") != std::string::npos)
                greenTrack += c.substr(0, c.find(' ')) + ";";
        perUpdate.push_back(greenTrack);
    }
    // Standing: stopped and set to 0 every update.
    EXPECT_EQ(perUpdate[0], "stop;adjust;");
    EXPECT_EQ(perUpdate[1], "play;"); // moving since update 0
    EXPECT_EQ(perUpdate[2], "adjust;");
    // Neutral from update 40: speed reaches 0 in update 64, the rumble is set
    // to 0 in 65 and stopped from 66 on.
    int firstStop = -1;
    for (int i = 2; i < 70 && firstStop < 0; ++i)
        if (perUpdate[i] == "stop;adjust;")
            firstStop = i;
    EXPECT_EQ(firstStop, 66);
    EXPECT_EQ(perUpdate[65], "adjust;");
    EXPECT_EQ(m.output.count("play SFX_TRACKBASE_P2"), 0);
}

TEST(MatchSounds, DamagedTanksAtTheirTopSpeedPlayAt900And937) {
    // At 60 % armour and its top speed 0.6 * maxSpeed a tank plays
    // TRACKDAMAGED2 at rate 0.6 * 1.5 = 0.9, frequency 900; at 25 % and top
    // speed TRACKDAMAGED at 0.25 * 3.75 = 0.9375, frequency 937. The speed is
    // reached the way the game reaches it, by accelerating to the limit.
    struct Case {
        float armour;
        const char* sample;
        const char* frequency;
    } cases[] = {{60.0f, "adjust SFX_TRACKDAMAGED2_P1 ", " 900 1"},
                 {25.0f, "adjust SFX_TRACKDAMAGED_P1 ", " 937 1"}};
    for (const Case& c : cases) {
        TestMatch m;
        m.begin();
        m.parkRed();
        m.world.greenTank.armor = c.armour;
        m.keys("0 D down\n1 D up");
        m.step(40);
        ASSERT_EQ(m.world.greenTank.speed, 1.75f * c.armour / 100.0f) << c.armour;
        m.output.calls.clear();
        m.step(); // its track sound uses the top speed of the update before
        std::string track;
        for (const std::string& call : m.output.calls)
            if (call.compare(0, std::strlen(c.sample), c.sample) == 0)
                track = call;
        ASSERT_FALSE(track.empty()) << c.armour;
        EXPECT_EQ(track.substr(track.size() - std::strlen(c.frequency)), c.frequency) << track;
    }
}

TEST(MatchSounds, TurningSoundStartsOnceFollowsAndStops) {
    TestMatch m;
    m.begin();
    m.parkRed();
    m.keys("0 A down\n1 A up\n10 A down\n11 A up");
    m.step();
    ASSERT_EQ(m.output.count("play SFX_TRACKSROTATE_P1"), 1);
    const int voice = m.sound.rotateVoice[0];
    EXPECT_NE(voice, -1);
    m.output.calls.clear();
    m.step(9);
    EXPECT_EQ(m.output.count("play SFX_TRACKSROTATE_P1"), 0);
    EXPECT_EQ(m.output.count("volume " + std::to_string(voice) + " 223"), 9); // y 304
    EXPECT_EQ(m.output.count("pan " + std::to_string(voice) + " 44"), 9);     // x 112
    m.step(); // second press of A: the turn stops
    EXPECT_EQ(m.output.count("voicestop " + std::to_string(voice)), 1);
    EXPECT_EQ(m.sound.rotateVoice[0], -1);
    m.step(5);
    EXPECT_EQ(m.output.count("voicestop"), 1);

    // A voice left from an earlier match is never touched in the next one.
    m.sound.rotateVoice[1] = 6;
    m.run.start(m.world);
    EXPECT_EQ(m.sound.rotateVoice[1], -1);
}

TEST(MatchSounds, OneShotsOfLeverGunAndHits) {
    TestMatch m;
    m.constants.reverseStereo = true;
    m.begin();
    m.world.redTank.position = {260.0f, 304.0f};
    m.keys("0 D down\n1 D up\n0 E down\n1 E up\n0 L down");
    m.step(60);
    EXPECT_EQ(m.output.count("play SFX_SWITCH 241 255 1000 0"), 1); // green at 36, reversed
    EXPECT_EQ(m.output.count("play SFX_SWITCH 15 255 1000 0"), 1);  // red at 604, reversed
    EXPECT_EQ(m.output.count("play SFX_BOOM 203 255 1000 0"), 1);   // muzzle at 132
    EXPECT_EQ(m.output.count("play SFX_C1READY 220 255 1000 0"), 1);
    EXPECT_EQ(m.output.count("play SFX_PHROOOO"), 1);
}
