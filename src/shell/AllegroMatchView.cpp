// Drawing of the match picture: the arena, the tanks, the shots and the
// particles, the status panels, and the announcement at the end of a match.
#include "shell/AllegroMatchView.h"
#include "core/Translate.h"

#include "core/ResourceIds.h"
#include "match/Hud.h"
#include "match/MatchResult.h"
#include "match/MatchSound.h"
#include "screens/ScreenLayout.h"
#include "shell/GameStateRender.h"
#include "shell/TextOut.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// ---------------------------------------------------------------- decisions

std::int32_t allegroAngle(float degrees) {
    return ftofix(degrees * 0.7111111f);
}

// ---------------------------------------------------------------- drawing

namespace {
constexpr int BAR_TOP = 35;
// The picture's width: the graphics mode's, always 800.
constexpr int PICTURE_WIDTH = 800;
// Image drawn for each tile kind (floor and the start markers draw nothing).
const int tileImages[10] = {-1,        GFX_ROCK0, GFX_ROCK1,     GFX_ROCK2, GFX_ROCK3,
                            GFX_ROCK4, GFX_ROCK5, GFX_ROCKSOLID, -1,        -1};

void drawImage(BITMAP* target, BITMAP* image, int x, int y, bool mirrored) {
    if (!image)
        return;
    if (mirrored)
        draw_sprite_h_flip(target, image, x, y);
    else
        draw_sprite(target, image, x, y);
}

// What clear_to_color does (the clip rectangle in one colour), for a 32-bit
// memory bitmap row by row with whole vector stores: the library writes a
// pixel at a time, and the match clears its changed rectangles every frame.
void clearClip(BITMAP* target, int colour) {
    if (!is_memory_bitmap(target) || bitmap_color_depth(target) != 32) {
        clear_to_color(target, colour);
        return;
    }
    int cl, ct, cr, cb;
    get_clip_rect(target, &cl, &ct, &cr, &cb);
    cl = std::max(cl, 0);
    ct = std::max(ct, 0);
    cr = std::min(cr, target->w - 1);
    cb = std::min(cb, target->h - 1);
    const std::uint32_t c = static_cast<std::uint32_t>(colour);
    for (int y = ct; y <= cb; ++y) {
        std::uint32_t* row = reinterpret_cast<std::uint32_t*>(target->line[y]);
        int x = cl;
#if defined(__SSE2__)
        const __m128i four = _mm_set1_epi32(static_cast<int>(c));
        for (; x + 4 <= cr + 1; x += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), four);
#endif
        for (; x <= cr; ++x)
            row[x] = c;
    }
}

void pivotImage(BITMAP* target, BITMAP* image, Vec2 at, int pivotX, int pivotY, float angle) {
    if (image)
        pivot_sprite(target, image, static_cast<int>(at.x), static_cast<int>(at.y), pivotX, pivotY,
                     allegroAngle(angle));
}

// Where an image turned about its pivot, scaled, can reach with the pivot at
// (x, y): the circle through its farthest corner, plus a pixel for rounding.
PixelBox pivotBox(const BITMAP* image, int x, int y, int pivotX, int pivotY, float scale) {
    const float dx = static_cast<float>(std::max(pivotX, image->w - pivotX));
    const float dy = static_cast<float>(std::max(pivotY, image->h - pivotY));
    return boxAround(x, y, std::sqrt(dx * dx + dy * dy) * std::fabs(scale), 2);
}

PixelBox imageBox(const BITMAP* image, int x, int y) {
    return PixelBox{x, y, x + image->w - 1, y + image->h - 1};
}

// A bar fills from the bottom: only the image's rows from barFirstRow down are
// drawn, in place, as if the whole image stood with its top at BAR_TOP. A clip
// rectangle does that without a temporary bitmap.
void drawBar(BITMAP* target, BITMAP* image, float value, float maximum, int x, bool mirrored) {
    if (!image)
        return;
    const int first = barFirstRow(image->h, value, maximum);
    if (image->h - first <= 0)
        return;
    int cl, ct, cr, cb;
    get_clip_rect(target, &cl, &ct, &cr, &cb);
    const int top = std::max(BAR_TOP + first, ct);
    const int bottom = std::min(BAR_TOP + image->h - 1, cb);
    const int left = std::max(x, cl);
    const int right = std::min(x + image->w - 1, cr);
    if (left <= right && top <= bottom) {
        set_clip_rect(target, left, top, right, bottom);
        drawImage(target, image, x, BAR_TOP, mirrored);
    }
    set_clip_rect(target, cl, ct, cr, cb);
}
} // namespace

void drawPatternBox(BITMAP* target, BITMAP* pattern, int cx, int cy, int rx, int ry, int border,
                    int fill) {
    drawing_mode(DRAW_MODE_MASKED_PATTERN, pattern, 0, 0);
    rectfill(target, cx - rx, cy - ry, cx + rx, cy + ry, fill);
    solid_mode();
    rect(target, cx - rx, cy - ry, cx + rx, cy + ry, border);
}

void AllegroMatchView::drawImagePiece(BITMAP* image, int x, int y, bool mirrored, bool moving) {
    if (!image)
        return;
    for (auto p = piece(imageBox(image, x, y), moving); p.next();)
        drawImage(*target_, image, x, y, mirrored);
}

void AllegroMatchView::pivotPiece(BITMAP* image, Vec2 at, int pivotX, int pivotY, float angle) {
    if (!image)
        return;
    const PixelBox box =
        pivotBox(image, static_cast<int>(at.x), static_cast<int>(at.y), pivotX, pivotY, 1.0f);
    for (auto p = piece(box); p.next();)
        pivotImage(*target_, image, at, pivotX, pivotY, angle);
}

// A centred line at its place, on the given background (colours().none:
// none); shortened with a mark when it would not fit its box.
void AllegroMatchView::textPiece(const TextPlace& place, const char* text, int colour,
                                 int background, bool moving) {
    std::string shortened;
    if (!fitsPlace(place, text)) {
        shortened = fitToPlace(place, text);
        text = shortened.c_str();
    }
    const int x = place.x;
    const int y = place.y;
    const int width = textPixelWidth(text);
    const int left = x - width / 2;
    for (auto p =
             piece(PixelBox{left - 1, y - 1, left + width + 1, y + textPixelHeight() + 1}, moving);
         p.next();)
        writeTextCentred(*target_, text, x, y, colour, background);
}

void AllegroMatchView::drawTanks(const MatchWorld& world, Vec2 greenPoint, Vec2 redPoint) {
    const Tank& greenTank = world.greenTank;
    const Tank& redTank = world.redTank;
    pivotPiece(resources_.image(GFX_GTANKB), greenPoint, 15, 15, greenTank.bodyAngle);
    pivotPiece(resources_.image(GFX_GTANKG), greenPoint, 6, 4, greenTank.gunAngle);
    pivotPiece(resources_.image(GFX_RTANKB), redPoint, 15, 15, redTank.bodyAngle);
    pivotPiece(resources_.image(GFX_RTANKG), redPoint, 6, 4, redTank.gunAngle);
}

void AllegroMatchView::drawParticle(const Particle& particle) {
    const int x = static_cast<int>(particle.position.x);
    const int y = static_cast<int>(particle.position.y);
    const int radius = static_cast<int>(particle.size); // of trail rings and smoke discs
    switch (particle.kind) {
    case PARTICLE_MUZZLE_FLASH:
        if (BITMAP* image = resources_.image(GFX_MUZZLE))
            for (auto p = piece(pivotBox(image, x, y, 0, 5, particle.size)); p.next();)
                pivot_scaled_sprite(*target_, image, x, y, 0, 5, allegroAngle(particle.angle),
                                    ftofix(particle.size));
        break;
    case PARTICLE_TRAIL:
        solid_mode();
        for (auto p = piece(boxAround(x, y, static_cast<float>(radius), 1)); p.next();)
            circle(*target_, x, y, radius, colours().white);
        break;
    case PARTICLE_TRACK:
        pivotPiece(resources_.image(GFX_TANKTRACK), particle.position, 0, 2, particle.angle);
        break;
    case PARTICLE_SMOKE: {
        const int pattern = smokePattern(particle.size);
        if (pattern >= 0 && resources_.image(pattern))
            drawing_mode(DRAW_MODE_MASKED_PATTERN, resources_.image(pattern), 0, 0);
        else
            solid_mode();
        const int shade = smokeShade(particle.size);
        const int colour = shade == SMOKE_BLACK       ? colours().black
                           : shade == SMOKE_DARK_GREY ? colours().darkGrey
                                                      : colours().grey;
        for (auto p = piece(boxAround(x, y, static_cast<float>(radius), 1)); p.next();)
            circlefill(*target_, x, y, radius, colour);
        break;
    }
    case PARTICLE_EXPLOSION: {
        const int frame = particle.animation.frame;
        if (frame < 0 || frame > GFX_EXPL7 - GFX_EXPL0)
            break;
        BITMAP* image = resources_.image(GFX_EXPL0 + frame);
        if (image)
            drawImagePiece(image, x - image->w / 2, y - image->h / 2, false, true);
        break;
    }
    default:
        break;
    }
}

// A class is named by a particle kind: PARTICLE_TRACK, PARTICLE_TRAIL and
// PARTICLE_MUZZLE_FLASH draw that kind from slot 0 upward; PARTICLE_SMOKE draws
// smoke and explosions together from the last slot down, so lower slots end up
// on top.
void AllegroMatchView::drawParticles(const MatchWorld& world, int particleClass) {
    if (!world.particlesEnabled || !world.particles)
        return;
    const Particle* particles = world.particles.get();
    const int count = world.particleCount;
    if (particleClass == PARTICLE_SMOKE) {
        for (int i = count - 1; i >= 0; --i)
            if (particles[i].kind == PARTICLE_SMOKE || particles[i].kind == PARTICLE_EXPLOSION)
                drawParticle(particles[i]);
        // Smoke leaves a pattern mode behind; nothing after it should inherit it.
        solid_mode();
        return;
    }
    if (particleClass != PARTICLE_TRACK && particleClass != PARTICLE_TRAIL &&
        particleClass != PARTICLE_MUZZLE_FLASH)
        return;
    for (int i = 0; i < count; ++i)
        if (particles[i].kind == particleClass)
            drawParticle(particles[i]);
}

void AllegroMatchView::drawPanel(const MatchPicture& picture, bool showClock) {
    const MatchWorld& world = picture.world;
    const Tank& greenTank = world.greenTank;
    const Tank& redTank = world.redTank;
    const int w = PICTURE_WIDTH;
    BITMAP* status = resources_.image(GFX_STATUS);
    // A bar's box is its whole image: the part above the fill shows the
    // panel, which has to come back when the bar falls.
    auto bar = [&](BITMAP* image, float value, float maximum, int x, bool mirrored) {
        if (image)
            for (auto p = piece(imageBox(image, x, BAR_TOP)); p.next();)
                drawBar(*target_, image, value, maximum, x, mirrored);
    };

    // Green tank's panel on the left.
    drawImagePiece(status, 0, 0, false, false);
    textPiece(MatchTextLayout::GREEN_NAME, picture.greenName.c_str(), colours().white,
              colours().none, false);
    bar(resources_.image(GFX_HEATBAR), greenTank.heat, world.constants->maxHeat, 72, false);
    bar(resources_.image(GFX_ARMORBAR), greenTank.armor, world.constants->maxArmor, 104, false);
    int lever = leverImage(greenTank.lever);
    if (lever >= 0)
        drawImagePiece(resources_.image(lever), 32, 114, false, true);
    drawImagePiece(resources_.image(lampImage(greenTank.reloadCounter)), 82, 123, false, true);

    // Red tank's panel on the right, mirrored (the lamp is not).
    drawImagePiece(status, w - (status ? status->w : 0), 0, true, false);
    textPiece(MatchTextLayout::RED_NAME, picture.redName.c_str(), colours().white, colours().none,
              false);
    bar(resources_.image(GFX_HEATBAR), redTank.heat, world.constants->maxHeat, 693, true);
    bar(resources_.image(GFX_ARMORBAR), redTank.armor, world.constants->maxArmor, 661, true);
    lever = leverImage(redTank.lever);
    if (lever >= 0)
        drawImagePiece(resources_.image(lever), 749, 114, true, true);
    drawImagePiece(resources_.image(lampImage(redTank.reloadCounter)), 703, 123, false, true);

    // Each panel's tank picture with a dot on the side where the other tank is.
    const Vec2 greenPicture{42.0f, 67.0f};
    const Vec2 redPicture{static_cast<float>(w - 42), 67.0f};
    drawTanks(world, greenPicture, redPicture);
    solid_mode();
    const Vec2 greenDot = foeDot(greenPicture, greenTank.position, redTank.position);
    const Vec2 redDot = foeDot(redPicture, redTank.position, greenTank.position);
    for (const auto& [dot, colour] :
         {std::pair{greenDot, colours().redTank}, {redDot, colours().greenTank}}) {
        const int x = static_cast<int>(dot.x);
        const int y = static_cast<int>(dot.y);
        for (auto p = piece(boxAround(x, y, 2.0f, 1)); p.next();)
            circlefill(*target_, x, y, 2, colour);
    }

    if (!showClock)
        return;
    const ClockFace face = clockFace(world.ticksLeft, world.constants->logicUpdatesPerSecond);
    BITMAP* time = resources_.image(GFX_TIME);
    drawImagePiece(time, w / 2 - (time ? time->w : 0) / 2, 0, false, false);
    int text = colours().white;
    int background = colours().none;
    if (face.style == CLOCK_ALARM) {
        text = colours().white;
        background = colours().red;
        if (alarm_)
            alarm_->clockAlarm(static_cast<int>(face.seconds));
    } else if (face.style == CLOCK_WARNING) {
        text = colours().lightRed;
    }
    textPiece(MatchTextLayout::CLOCK, face.text, text, background, true);
}

void AllegroMatchView::drawEndOfMatch(const MatchPicture& picture) {
    const int winner = picture.winner;
    const TextBox& box = MatchTextLayout::RESULT_BOX;
    for (auto p = piece(PixelBox{box.left, box.top, box.right, box.bottom}); p.next();)
        drawPatternBox(*target_, resources_.image(GFX_PATTERN), box.centreX(), box.centreY(),
                       box.halfWidth(), box.halfHeight(), colours().white, colours().grey);
    char line[128];
    composeResultLine(line, sizeof line, winner, picture.greenName.c_str(), picture.redName.c_str(),
                      flawlessWin(picture.world, winner));
    textPiece(MatchTextLayout::RESULT, line, colours().white, colours().none, true);
    if (picture.timeUp)
        textPiece(MatchTextLayout::TIME_UP_PLACE, tr(MatchTextLayout::TIME_UP), colours().white,
                  colours().none, true);
}

void AllegroMatchView::drawArenaTiles(const Arena& arena) {
    for (int row = 0; row < ARENA_ROWS; ++row) {
        for (int column = 0; column < ARENA_COLUMNS; ++column) {
            int kind = arena.tileAt(row, column);
            int id = kind >= 0 && kind < 10 ? tileImages[kind] : -1;
            if (id < 0 || !resources_.image(id))
                continue;
            // Still: a cell whose tile changes is noted by the repaint itself.
            drawImagePiece(resources_.image(id), CELL_SIZE * column, CELL_SIZE * row,
                           arena.isMirrored(row, column), false);
        }
    }
}

void AllegroMatchView::drawWhole(const MatchPicture& picture) {
    BITMAP* target = *target_;
    const MatchWorld& world = picture.world;
    for (auto p = piece(PixelBox{0, 0, target->w - 1, target->h - 1}, false); p.next();)
        clearClip(target, colours().background);
    drawParticles(world, PARTICLE_TRACK);
    drawArenaTiles(*world.arena);
    drawParticles(world, PARTICLE_TRAIL);
    drawTanks(world, world.greenTank.position, world.redTank.position);
    if (world.shots && resources_.image(GFX_SHOT)) {
        const Shot* shots = world.shots.get();
        for (int i = 0; i < world.shotCount; ++i)
            if (shots[i].owner != -1)
                pivotPiece(resources_.image(GFX_SHOT), shots[i].position, 7, 3, shots[i].angle);
    }
    drawParticles(world, PARTICLE_MUZZLE_FLASH);
    drawParticles(world, PARTICLE_SMOKE);
    drawPanel(picture, true);
    if (picture.matchOver)
        drawEndOfMatch(picture);
    if (picture.hint)
        textPiece(MatchTextLayout::HINT, tr(picture.hint),
                  picture.question ? colours().yellow : colours().white, colours().none, true);
}

// The same drawing twice: first only noting the boxes of what moves and the
// arena cells that changed, then each piece clipped to where this frame or
// the last one has something moving.
void AllegroMatchView::drawLive(const MatchPicture& picture) {
    repaint_.beginMeasure(*picture.world.arena);
    drawWhole(picture);
    repaint_.beginPaint(*target_);
    drawWhole(picture);
    repaint_.finish(*target_);
}
