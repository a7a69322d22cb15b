#pragma once
// The platform the game runs on: Allegro's keyboard, joystick, screen and
// digital sound, the steady clock and a sleep.
#include "shell/AllegroMusic.h"
#include "shell/AllegroSoundOutput.h"
#include "shell/Platform.h"

#include <memory>
#include <string>
#include <vector>

struct SAMPLE;

class AllegroPlatform final : public Platform {
  public:
    // samples: the game's sample slots, played by the sound output.
    explicit AllegroPlatform(SAMPLE* const* samples);

    ScreenKeys screenKeys() override;
    void keyState(KeyState& keys) override;
    KeyBuffer& typedKeys() override;
    void pads(PadSnapshot pads[2]) override;
    int findPads(std::vector<std::string>& logLines) override;
    std::uint64_t nowMicroseconds() override;
    void waitUntil(std::uint64_t whenUs) override;
    void present(BITMAP* picture, int y0, int y1) override;
    void presentAreas(BITMAP* picture, const PixelBox* areas, int count) override;
    OptionsDisplay displayModes() override;
    bool chooseDisplay(int windowWidth, bool fullscreen) override;
    SoundOutput& sound() override { return sound_; }
    void setSoundVolume(int percent) override { sound_.volumePercent = percent; }
    void playMusic(const std::string& path) override;
    void setMusicVolume(int percent) override { music_.setVolume(percent); }

  private:
    AllegroSoundOutput sound_;
    AllegroMusic music_;
    int padCount_ = 0;
};
