#pragma once
// The match picture drawn with Allegro: the arena, the tanks, shots and
// particles, the panels with their HUD (match/Hud.h) and the end of match
// announcement, into a bitmap. The game draws its match frames with it, the
// runner its clips. Every drawing call goes through a piece with its box, so
// a live frame is drawn again only where it changed (MatchRepaint).
#include "match/Particle.h"
#include "match/Vec2.h"
#include "session/MatchView.h"
#include "shell/MatchRepaint.h"

struct BITMAP;
class MatchSound;

// The colours of the match picture for the current colour depth and palette.
struct MatchColours {
    int none = -1; // no background behind text
    int white = 0;
    int grey = 0;
    int darkGrey = 0;
    int black = 0;
    int red = 0;
    int green = 0;
    int background = 0;
};
MatchColours makeMatchColours();

// A box of the masked pattern with a border, centred on (cx, cy).
void drawPatternBox(BITMAP* target, BITMAP* pattern, int cx, int cy, int rx, int ry, int border,
                    int fill);

class AllegroMatchView : public MatchView {
  public:
    // images: the GFX_COUNT image slots (a slot may be empty); target: where
    // the bitmap drawn into is kept; alarm: the match sound that beeps the
    // clock's last seconds (null: none).
    AllegroMatchView(BITMAP* const* images, BITMAP* const* target, MatchRepaint& repaint,
                     MatchSound* alarm)
        : images_(images), target_(target), repaint_(repaint), alarm_(alarm) {}
    MatchColours colours;

    void drawWhole(const MatchPicture& picture) override;
    // Measures, then paints what changed; the rectangles to show are the
    // repaint's (rects(), or the whole bitmap when wasWhole()).
    void drawLive(const MatchPicture& picture) override;

    // The parts of the picture, each through its pieces.
    void drawArenaTiles(const Arena& arena);
    void drawPanel(const MatchPicture& picture, bool showClock);
    void drawTanks(const MatchWorld& world, Vec2 greenPoint, Vec2 redPoint);
    void drawParticle(const Particle& particle);
    void drawParticles(const MatchWorld& world, int particleClass);
    void drawEndOfMatch(const MatchPicture& picture);

    MatchRepaint::Piece piece(const PixelBox& box, bool moving = true) {
        return repaint_.piece(*target_, box, moving);
    }
    void drawImagePiece(BITMAP* image, int x, int y, bool mirrored, bool moving);
    void pivotPiece(BITMAP* image, Vec2 at, int pivotX, int pivotY, float angle);
    void textPiece(const char* text, int x, int y, int colour, int background, bool moving);

  private:
    BITMAP* imageOf(int id) const { return images_[id]; }
    BITMAP* const* images_;
    BITMAP* const* target_;
    MatchRepaint& repaint_;
    MatchSound* alarm_;
};
