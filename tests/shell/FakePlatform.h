#pragma once
// A platform scripted for the shell's tests: no display, no devices, no real
// time. Its clock moves only when the screen loop waits; keys, typed keys
// and pads change at the moments the script gives; what is shown on the
// screen is copied into a memory bitmap ("the screen") so a test sees what a
// player would; sounds go to a recorder. The screens run on it exactly as
// they run on Allegro's platform.
#include "ShellFixture.h"
#include "render_kit.h"
#include "shell/Platform.h"
#include "shell/ScreenLoop.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class FakePlatform : public Platform {
  public:
    // The clock starts at one second; the screen is 800x600 at 32 bits.
    FakePlatform() {
        startAllegroWithoutDisplay();
        shown = create_bitmap_ex(32, 800, 600);
        clear_to_color(shown, 0);
    }
    ~FakePlatform() override {
        destroy_bitmap(shown);
        for (Snapshot& s : snapshots_)
            destroy_bitmap(s.picture);
    }
    FakePlatform(const FakePlatform&) = delete;
    FakePlatform& operator=(const FakePlatform&) = delete;

    // --- the script (times in microseconds on this clock)
    void down(int code, std::uint64_t at) { keyEvents_.push_back({at, code, true}); }
    void up(int code, std::uint64_t at) { keyEvents_.push_back({at, code, false}); }
    // Down at `at`, up 50 ms later.
    void tap(int code, std::uint64_t at) {
        down(code, at);
        up(code, at + 50000);
    }
    // A key typed at `at` (scan code in the high byte, the character below).
    void type(int entry, std::uint64_t at) { typed_.entries.push_back({at, entry}); }
    // The pads from `at` on.
    void padsFrom(std::uint64_t at, const PadSnapshot& first, const PadSnapshot& second) {
        padEvents_.push_back({at, {first, second}});
    }
    // The screen as it is at `at`, kept for the test (null until then).
    BITMAP* const& snapshotAt(std::uint64_t at) {
        snapshots_.push_back({at, nullptr});
        return snapshots_.back().picture;
    }
    // The window's close button, pressed at `at`.
    void closeAt(std::uint64_t at) { closeAt_ = at; }
    // The loop may run this long on the clock before the close button is
    // pressed for it (a screen that never ends fails its test, not the run).
    std::uint64_t giveUpAfterUs = 600u * 1000000u;

    // --- what happened
    std::uint64_t now = 1000000;
    int waits = 0;
    int presents = 0;     // whole pictures or bands of rows shown
    int areaPresents = 0; // frames shown as rectangles
    int areasShown = 0;
    std::vector<std::uint64_t> presentTimes; // when each picture, band or frame was shown
    BITMAP* shown = nullptr;                 // the screen as a player sees it
    RecordingOutput sounds;
    int volume = 100;
    int chosenWidth = 800;
    bool chosenFullscreen = false;

    // --- Platform
    ScreenKeys screenKeys() override {
        KeyState k;
        keyState(k);
        return screenKeysOf(k);
    }
    void keyState(KeyState& keys) override {
        catchUp();
        keys = keys_;
    }
    KeyBuffer& typedKeys() override { return typed_; }
    void pads(PadSnapshot out[2]) override {
        catchUp();
        out[0] = pads_[0];
        out[1] = pads_[1];
    }
    int findPads(std::vector<std::string>& logLines) override {
        logLines.push_back("no gamepad found: both tanks are driven from the keyboard.");
        return 0;
    }
    std::uint64_t nowMicroseconds() override { return now; }
    void waitUntil(std::uint64_t whenUs) override {
        ++waits;
        for (Snapshot& s : snapshots_)
            if (!s.picture && s.at <= std::max(now, whenUs)) {
                s.picture = create_bitmap_ex(32, 800, 600);
                blit(shown, s.picture, 0, 0, 0, 0, 800, 600);
            }
        now = std::max(now, whenUs);
        if (now >= closeAt_ || now >= startedAt_ + giveUpAfterUs)
            quitFlag.store(true);
    }
    void present(BITMAP* picture, int y0, int y1) override {
        ++presents;
        presentTimes.push_back(now);
        blit(picture, shown, 0, y0, 0, y0, 800, y1 - y0);
    }
    void presentAreas(BITMAP* picture, const PixelBox* areas, int count) override {
        ++areaPresents;
        presentTimes.push_back(now);
        areasShown += count;
        for (int i = 0; i < count; ++i)
            blit(picture, shown, areas[i].x0, areas[i].y0, areas[i].x0, areas[i].y0,
                 areas[i].x1 - areas[i].x0 + 1, areas[i].y1 - areas[i].y0 + 1);
    }
    OptionsDisplay displayModes() override {
        OptionsDisplay d;
        d.widths[0] = 800;
        d.widths[1] = 1200;
        d.widthCount = 2;
        d.width = chosenWidth;
        d.fullscreen = chosenFullscreen;
        return d;
    }
    bool chooseDisplay(int windowWidth, bool fullscreen) override {
        chosenWidth = windowWidth;
        chosenFullscreen = fullscreen;
        return true;
    }
    SoundOutput& sound() override { return sounds; }
    void setSoundVolume(int percent) override { volume = percent; }

  private:
    struct KeyEvent {
        std::uint64_t at;
        int code;
        bool down;
    };
    struct PadEvent {
        std::uint64_t at;
        PadSnapshot pads[2];
    };
    struct Snapshot {
        std::uint64_t at;
        BITMAP* picture;
    };
    struct TypedEntry {
        std::uint64_t at;
        int entry;
    };
    class Typed : public KeyBuffer {
      public:
        explicit Typed(FakePlatform& owner) : owner_(owner) {}
        // Clearing drops what was typed before now, never what is still to come.
        void clear() override {
            while (!entries.empty() && entries.front().at <= owner_.now)
                entries.pop_front();
        }
        bool keyWaiting() override { return !entries.empty() && entries.front().at <= owner_.now; }
        int readKey() override {
            const int entry = entries.front().entry;
            entries.pop_front();
            return entry;
        }
        std::deque<TypedEntry> entries;

      private:
        FakePlatform& owner_;
    };

    // The script's changes up to now, in time order.
    void catchUp() {
        std::stable_sort(keyEvents_.begin(), keyEvents_.end(),
                         [](const KeyEvent& a, const KeyEvent& b) { return a.at < b.at; });
        while (!keyEvents_.empty() && keyEvents_.front().at <= now) {
            keys_.down[keyEvents_.front().code] = keyEvents_.front().down;
            keyEvents_.erase(keyEvents_.begin());
        }
        std::stable_sort(padEvents_.begin(), padEvents_.end(),
                         [](const PadEvent& a, const PadEvent& b) { return a.at < b.at; });
        while (!padEvents_.empty() && padEvents_.front().at <= now) {
            pads_[0] = padEvents_.front().pads[0];
            pads_[1] = padEvents_.front().pads[1];
            padEvents_.erase(padEvents_.begin());
        }
    }

    std::vector<KeyEvent> keyEvents_;
    std::vector<PadEvent> padEvents_;
    std::deque<Snapshot> snapshots_; // a deque: the references handed out stay good
    KeyState keys_;
    PadSnapshot pads_[2];
    Typed typed_{*this};
    std::uint64_t closeAt_ = UINT64_MAX;
    std::uint64_t startedAt_ = 1000000;
};
