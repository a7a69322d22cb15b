#pragma once
// The back buffer every picture is drawn into, and the pieces every screen
// shares: the see-through box, the footer with its two hints and the credit
// line, the message band, and showing the buffer on the screen. Whatever it
// draws makes the next match frame whole again (MatchRepaint::invalidate).
#include "shell/Resources.h"

#include <string>
#include <string_view>

struct BITMAP;
struct TextBox;
struct TextPlace;
class MatchRepaint;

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
    // The message band shown on the screen and held for messageMilliseconds(),
    // or for holdMilliseconds (0: not held; the caller waits its own way).
    void showMessage(const std::string& text) { showMessage(text, messageMilliseconds_); }
    void showMessage(const std::string& text, int holdMilliseconds);
    // Copies the whole back buffer to the screen.
    void present();

    // How long showMessage holds the screen (0: not at all).
    int messageMilliseconds() const { return messageMilliseconds_; }
    void setMessageMilliseconds(int milliseconds) { messageMilliseconds_ = milliseconds; }

  private:
    const Palette& palette() const { return resources_.palette(); }

    const Resources& resources_;
    MatchRepaint& repaint_;
    BITMAP* backbuffer_ = nullptr;
    int messageMilliseconds_ = 1000;
};
