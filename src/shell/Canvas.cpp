// The drawing pieces shared by every screen.
#include "shell/Canvas.h"
#include "core/Translate.h"

#include "screens/ScreenLayout.h"
#include "shell/AllegroMatchView.h"
#include "shell/MatchRepaint.h"
#include "shell/Platform.h"
#include "shell/TextOut.h"

#include <allegro.h>

void Canvas::box(int cx, int cy, int rx, int ry, int border, int fill) {
    drawPatternBox(backbuffer_, resources_.image(GFX_PATTERN), cx, cy, rx, ry, border, fill);
}

void Canvas::box(const TextBox& at, int border, int fill) {
    box(at.centreX(), at.centreY(), at.halfWidth(), at.halfHeight(), border, fill);
}

void Canvas::footer(const char* hint1, const char* hint2) {
    using F = FooterLayout;
    const Palette& c = palette();
    // The box goes first, since the lines are written over it with no background of their own.
    box(F::BOX, c.white, c.grey);
    write(F::HINT1, hint1, c.yellow, c.none);
    write(F::HINT2, hint2, c.yellow, c.none);
    write(F::CREDIT, tr(F::CREDIT_LINE), c.yellow, c.none);
}

void Canvas::write(const TextPlace& place, std::string_view text, int colour, int background) {
    // Shortened before it is placed, so a centred line is centred by the text really shown.
    const std::string shown = fitToPlace(place, text);
    if (place.centred)
        writeTextCentred(backbuffer_, shown, place.x, place.y, colour, background);
    else
        writeText(backbuffer_, shown, place.x, place.y, colour, background);
}

void Canvas::holdMessage(const HeldBand& band) {
    // Only the first band is drawn here; a later one waits in the queue, or it would paint over
    // the band still on show. Without a back buffer a band is queued all the same.
    if (held_.empty() && backbuffer_) {
        messageBand(band.text);
        presentBand();
    }
    held_.push_back(band);
}

bool Canvas::takeHeld(HeldBand& band) {
    if (held_.empty())
        return false;
    band = std::move(held_.front());
    held_.pop_front();
    return true;
}

void Canvas::presentBand() {
    // The box's bottom row belongs to it, while present() takes the row after the last, hence the
    // + 1.
    if (platform_ && backbuffer_)
        platform_->present(backbuffer_, MessageBandLayout::BOX.top,
                           MessageBandLayout::BOX.bottom + 1);
}

void Canvas::messageBand(const std::string& text) {
    repaint_.invalidate();
    const TextBox& band = MessageBandLayout::BOX;
    const Palette& c = palette();
    // rectfill follows the current drawing mode, so solid mode is set to keep a pattern used
    // earlier from showing through.
    solid_mode();
    rectfill(backbuffer_, band.left, band.top, band.right, band.bottom, c.black);
    // rectfill includes both its end rows, so top to top + 5 is a stripe of 6 rows.
    rectfill(backbuffer_, band.left, band.top, band.right, band.top + 5, c.white);
    rectfill(backbuffer_, band.left, band.bottom - 5, band.right, band.bottom, c.white);
    // Written as it is: one wider than the picture is cut at both edges and
    // stays centred (the game's own messages fit: tests/unit/screens).
    const TextPlace& at = MessageBandLayout::TEXT;
    writeTextCentred(backbuffer_, text, at.x, at.y, c.white, c.none);
}

void Canvas::present() {
    // Done even when there is no platform to show the buffer, so the next live match frame is
    // whole in either case.
    repaint_.invalidate();
    if (platform_ && backbuffer_)
        platform_->present(backbuffer_);
}
