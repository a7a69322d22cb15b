#pragma once
// Everything the game asks of the machine it runs on, behind one interface:
// the keys (as the menu screens see them, every key by scan code, and the
// typed keys), the two gamepads, the time, a wait, the picture shown on the
// screen (whole, some rows, or only the rectangles that changed), the window's
// sizes, and the sound output. The game runs on AllegroPlatform; the shell's
// tests run the same screens on a scripted fake without a display.
//
// Only the screen loop (ScreenLoop.h) waits; only the platform's
// implementation reads keys, pads and the clock. A screen reaches the
// platform through the GameState it was made with (GameState::platform()).
#include "control/KeyNames.h"
#include "control/Pad.h"
#include "core/FieldEdit.h"
#include "core/KeyEdges.h"
#include "match/RepaintGrid.h"

#include "options/OptionsScreen.h"
#include <string>

#include <cstdint>
#include <string>
#include <vector>

struct BITMAP;
class SoundOutput;

class Platform {
  public:
    virtual ~Platform() = default;

    // --- keys and pads
    // The menu screens' keys as they are now. Sampling them also hands F10
    // (window size) and F11 (full screen) to the display, on every screen.
    virtual ScreenKeys screenKeys() = 0;
    // Every key as it is now, by scan code (a match samples them all: the
    // players choose their keys).
    virtual void keyState(KeyState& keys) = 0;
    // The keys typed since the buffer was last cleared (text fields, "any key").
    virtual KeyBuffer& typedKeys() = 0;
    // The first two gamepads as they are now; a pad that is not there (never
    // was, or its device went away) reads as absent.
    virtual void pads(PadSnapshot pads[2]) = 0;
    // Looks for the gamepads (once, at start): how many, with one log line
    // each or one saying there is none.
    virtual int findPads(std::vector<std::string>& logLines) = 0;

    // --- time
    // Microseconds on a steady clock (its start means nothing).
    virtual std::uint64_t nowMicroseconds() = 0;
    // Returns at nowMicroseconds() >= whenUs (at once when that has passed).
    // Only the screen loop calls it.
    virtual void waitUntil(std::uint64_t whenUs) = 0;

    // --- the picture (800x600, scaled to the window by the platform)
    // Shows picture rows [y0, y1).
    virtual void present(BITMAP* picture, int y0 = 0, int y1 = 600) = 0;
    // Shows only these rectangles of the picture (top row first, as
    // RepaintGrid makes them); the rest of the screen still shows the last.
    virtual void presentAreas(BITMAP* picture, const PixelBox* areas, int count) = 0;
    // The window sizes the desktop allows and the one chosen now.
    virtual OptionsDisplay displayModes() = 0;
    // A window of that width, or full screen; whether the display is now so.
    virtual bool chooseDisplay(int windowWidth, bool fullscreen) = 0;

    // --- sound
    // Where the match and the menus play and stop their samples.
    virtual SoundOutput& sound() = 0;
    // The player's effects volume in percent (0: silent).
    virtual void setSoundVolume(int percent) = 0;
    // The music: the piece's file to loop from its start (empty: none), and
    // its volume in percent (0: silent). A platform without music ignores both.
    virtual void playMusic(const std::string& path) { (void)path; }
    virtual void setMusicVolume(int percent) { (void)percent; }
};
