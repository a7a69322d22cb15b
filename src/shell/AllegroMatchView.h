#pragma once
// The match picture drawn with Allegro: the arena, the tanks, shots and
// particles, the panels with their HUD (match/Hud.h) and the end of match
// announcement, into a bitmap. The game draws its match frames with it, the
// runner its clips. Every drawing call goes through a piece with its box, so
// a live frame is drawn again only where it changed (MatchRepaint).
#include "match/Particle.h"
#include "match/Vec2.h"
#include "session/MatchPicture.h"
#include "shell/MatchRepaint.h"
#include "shell/Resources.h"

struct BITMAP;
class MatchSound;
struct TextPlace;

// A box of the masked pattern with a border, centred on (cx, cy).
void drawPatternBox(BITMAP* target, BITMAP* pattern, int cx, int cy, int rx, int ry, int border,
                    int fill);

class AllegroMatchView {
  public:
    // resources: the images (a slot may be empty) and the colours; target:
    // where the bitmap drawn into is kept; alarm: the match sound that beeps
    // the clock's last seconds (null: none).
    AllegroMatchView(const Resources& resources, BITMAP* const* target, MatchRepaint& repaint,
                     MatchSound* alarm)
        : resources_(resources), target_(target), repaint_(repaint), alarm_(alarm) {}

    // The whole picture.
    void drawWhole(const MatchPicture& picture);
    // A live frame: drawn again only where the picture changed since the
    // last live frame (the first, and any after other drawing, whole). It
    // measures, then paints what changed; the rectangles to show are the
    // repaint's (rects(), or the whole bitmap when wasWhole()).
    void drawLive(const MatchPicture& picture);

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
    void textPiece(const TextPlace& place, const char* text, int colour, int background,
                   bool moving);

  private:
    const Palette& colours() const { return resources_.palette(); }
    const Resources& resources_;
    BITMAP* const* target_;
    MatchRepaint& repaint_;
    MatchSound* alarm_;
};
