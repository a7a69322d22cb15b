#pragma once
// The back buffer every picture is drawn into, and the pieces every screen
// shares: the see-through box, the footer with its two hints and the credit
// line, the message band (and the bands waiting to be held on the screen),
// and showing the buffer on the screen through the platform. Whatever it
// draws makes the next match frame whole again (MatchRepaint::invalidate).
#include "shell/Resources.h"

#include <deque>
#include <string>
#include <string_view>

struct BITMAP;
struct TextBox;
struct TextPlace;
class MatchRepaint;
class Platform;

// A message band held on the screen: shown over the picture by the screen
// loop for a time, or until a key.
struct HeldBand {
    enum class Until {
        Time,           // the whole time
        TypedKey,       // a key typed, or the time
        EscEnterOrSpace // ESC, ENTER or SPACE pressed and released, or the time
    };
    std::string text;
    int milliseconds = 1000;
    Until until = Until::Time;
};

class Canvas {
  public:
    Canvas(const Resources& resources, MatchRepaint& repaint)
        : resources_(resources), repaint_(repaint) {}
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // The back buffer (null before start-up and after shutdown); the canvas
    // draws into it and does not own it.
    BITMAP* bitmap() const { return backbuffer_; }
    void attach(BITMAP* backbuffer) { backbuffer_ = backbuffer; }
    // Where the back buffer is kept, for a drawer that follows it.
    BITMAP* const* bitmapSlot() const { return &backbuffer_; }

    // The picture is 800 by 600 whatever the size of the window that shows
    // it (a larger window shows it scaled).
    static constexpr int WIDTH = 800;
    static constexpr int HEIGHT = 600;

    // A box centred on (cx, cy) with half sizes rx, ry: its fill drawn
    // through the see-through pattern, then its border.
    void box(int cx, int cy, int rx, int ry, int border, int fill);
    void box(const TextBox& at, int border, int fill);
    // The two hint lines and the credit line in a box at the bottom
    // (FooterLayout).
    void footer(const char* hint1, const char* hint2);
    // A line written at its place, shortened with a mark when it would not
    // fit its box.
    void write(const TextPlace& place, std::string_view text, int colour, int background);
    // The message band alone, drawn into the back buffer (no copy, no wait);
    // the message is written whole, centred (MessageBandLayout).
    void messageBand(const std::string& text);
    // The band's rows of the back buffer shown on the screen.
    void presentBand();
    // A message band held on the screen for messageMilliseconds() (or
    // holdMilliseconds) once the current pass of the screen loop is over.
    void showMessage(const std::string& text) { showMessage(text, messageMilliseconds_); }
    void showMessage(const std::string& text, int holdMilliseconds) {
        holdMessage(HeldBand{text, holdMilliseconds, HeldBand::Until::Time});
    }
    // Bands wait their turn; the first one is drawn and shown at once, and
    // the screen loop holds each (ScreenLoop.h).
    void holdMessage(const HeldBand& band);
    // The next band to hold; false when none waits.
    bool takeHeld(HeldBand& band);
    bool holding() const { return !held_.empty(); }
    void dropHeld() { held_.clear(); }
    // Copies the whole back buffer to the screen.
    void present();

    // How long showMessage holds the screen (0: it is drawn, not held).
    int messageMilliseconds() const { return messageMilliseconds_; }
    void setMessageMilliseconds(int milliseconds) { messageMilliseconds_ = milliseconds; }

    // Where the picture is shown (null: nowhere).
    void usePlatform(Platform* platform) { platform_ = platform; }

  private:
    const Palette& palette() const { return resources_.palette(); }

    const Resources& resources_;
    MatchRepaint& repaint_;
    Platform* platform_ = nullptr;
    BITMAP* backbuffer_ = nullptr;
    int messageMilliseconds_ = 1000;
    std::deque<HeldBand> held_;
};
