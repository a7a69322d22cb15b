// Drawing of a match frame, the status panels, the tanks and the particles,
// and the announcement at the end of a match.
#include "shell/GameStateRender.h"

#include "match/MatchResult.h"
#include "shell/GameState.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------- decisions

std::int32_t allegroAngle(float degrees) {
    return ftofix(degrees * 0.7111111f);
}

// ---------------------------------------------------------------- drawing

namespace {
constexpr int BAR_TOP = 35;

void drawImage(BITMAP* target, BITMAP* image, int x, int y, bool mirrored) {
    if (!image)
        return;
    if (mirrored)
        draw_sprite_h_flip(target, image, x, y);
    else
        draw_sprite(target, image, x, y);
}

void pivotImage(BITMAP* target, BITMAP* image, Vec2 at, int pivotX, int pivotY, float angle) {
    if (image)
        pivot_sprite(target, image, static_cast<int>(at.x), static_cast<int>(at.y), pivotX, pivotY,
                     allegroAngle(angle));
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

void GameState::drawTanks(Vec2 greenPoint, Vec2 redPoint) {
    pivotImage(backbuffer, bitmaps[GFX_GTANKB], greenPoint, 15, 15, greenTank.bodyAngle);
    pivotImage(backbuffer, bitmaps[GFX_GTANKG], greenPoint, 6, 4, greenTank.gunAngle);
    pivotImage(backbuffer, bitmaps[GFX_RTANKB], redPoint, 15, 15, redTank.bodyAngle);
    pivotImage(backbuffer, bitmaps[GFX_RTANKG], redPoint, 6, 4, redTank.gunAngle);
}

void GameState::drawParticle(const Particle& particle) {
    const int x = static_cast<int>(particle.position.x);
    const int y = static_cast<int>(particle.position.y);
    switch (particle.kind) {
    case PARTICLE_MUZZLE_FLASH:
        if (bitmaps[GFX_MUZZLE])
            pivot_scaled_sprite(backbuffer, bitmaps[GFX_MUZZLE], x, y, 0, 5,
                                allegroAngle(particle.angle), ftofix(particle.size));
        break;
    case PARTICLE_TRAIL:
        solid_mode();
        circle(backbuffer, x, y, static_cast<int>(particle.size), colorWhite);
        break;
    case PARTICLE_TRACK:
        pivotImage(backbuffer, bitmaps[GFX_TANKTRACK], particle.position, 0, 2, particle.angle);
        break;
    case PARTICLE_SMOKE: {
        const int pattern = smokePattern(particle.size);
        if (pattern >= 0 && bitmaps[pattern])
            drawing_mode(DRAW_MODE_MASKED_PATTERN, bitmaps[pattern], 0, 0);
        else
            solid_mode();
        const int shade = smokeShade(particle.size);
        const int colour = shade == SMOKE_BLACK       ? colorBlack
                           : shade == SMOKE_DARK_GREY ? colorDarkGrey
                                                      : colorGrey;
        circlefill(backbuffer, x, y, static_cast<int>(particle.size), colour);
        break;
    }
    case PARTICLE_EXPLOSION: {
        const int frame = particle.animation.frame;
        if (frame < 0 || frame > GFX_EXPL7 - GFX_EXPL0)
            break;
        BITMAP* image = bitmaps[GFX_EXPL0 + frame];
        if (image)
            draw_sprite(backbuffer, image, x - image->w / 2, y - image->h / 2);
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
void GameState::drawParticles(int particleClass) {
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

void GameState::drawPanel(bool showClock) {
    const int w = screenWidth();
    BITMAP* status = bitmaps[GFX_STATUS];

    // Green tank's panel on the left.
    drawImage(backbuffer, status, 0, 0, false);
    textout_centre_ex(backbuffer, font, greenPlayerName.c_str(), 76, 9, colorWhite, colorNone);
    drawBar(backbuffer, bitmaps[GFX_HEATBAR], greenTank.heat, constants.maxHeat, 72, false);
    drawBar(backbuffer, bitmaps[GFX_ARMORBAR], greenTank.armor, constants.maxArmor, 104, false);
    int lever = leverImage(greenTank.lever);
    if (lever >= 0)
        drawImage(backbuffer, bitmaps[lever], 32, 114, false);
    drawImage(backbuffer, bitmaps[lampImage(greenTank.reloadCounter)], 82, 123, false);

    // Red tank's panel on the right, mirrored (the lamp is not).
    drawImage(backbuffer, status, w - (status ? status->w : 0), 0, true);
    textout_centre_ex(backbuffer, font, redPlayerName.c_str(), w - 74, 9, colorWhite, colorNone);
    drawBar(backbuffer, bitmaps[GFX_HEATBAR], redTank.heat, constants.maxHeat, 693, true);
    drawBar(backbuffer, bitmaps[GFX_ARMORBAR], redTank.armor, constants.maxArmor, 661, true);
    lever = leverImage(redTank.lever);
    if (lever >= 0)
        drawImage(backbuffer, bitmaps[lever], 749, 114, true);
    drawImage(backbuffer, bitmaps[lampImage(redTank.reloadCounter)], 703, 123, false);

    // Each panel's tank picture with a dot on the side where the enemy is.
    const Vec2 greenPicture{42.0f, 67.0f};
    const Vec2 redPicture{static_cast<float>(w - 42), 67.0f};
    drawTanks(greenPicture, redPicture);
    solid_mode();
    const Vec2 greenDot = enemyDot(greenPicture, greenTank.position, redTank.position);
    const Vec2 redDot = enemyDot(redPicture, redTank.position, greenTank.position);
    circlefill(backbuffer, static_cast<int>(greenDot.x), static_cast<int>(greenDot.y), 2, colorRed);
    circlefill(backbuffer, static_cast<int>(redDot.x), static_cast<int>(redDot.y), 2, colorGreen);

    if (!showClock)
        return;
    const ClockFace face = clockFace(world.ticksLeft, constants.logicUpdatesPerSecond);
    BITMAP* time = bitmaps[GFX_TIME];
    drawImage(backbuffer, time, w / 2 - (time ? time->w : 0) / 2, 0, false);
    int text = colorWhite;
    int background = colorNone;
    if (face.style == CLOCK_ALARM) {
        text = colorBlack;
        background = colorRed;
        sound.clockAlarm(static_cast<int>(face.seconds));
    } else if (face.style == CLOCK_WARNING) {
        text = colorRed;
    }
    textout_centre_ex(backbuffer, font, face.text, w / 2 + 1, 12, text, background);
}

void GameState::drawEndOfMatch(bool timeUp, int winner) {
    const int w = screenWidth();
    drawBox(w / 2, 60, 200, 12, colorWhite, colorGrey);
    char line[128];
    composeResultLine(line, sizeof line, winner, greenPlayerName.c_str(), redPlayerName.c_str(),
                      flawlessWin(world, winner));
    textout_centre_ex(backbuffer, font, line, w / 2, 60, colorWhite, colorNone);
    if (timeUp)
        textout_centre_ex(backbuffer, font, "Time is up! (press escape or wait)", w / 2, 50,
                          colorWhite, colorNone);
}

void GameState::drawMatchFrame(bool matchOver, bool timeUp, int winner) {
    composeMatchFrame(matchOver, timeUp, winner);
    presentBackbuffer();
}

void GameState::composeMatchFrame(bool matchOver, bool timeUp, int winner) {
    clear_to_color(backbuffer, colorBackground);
    drawParticles(PARTICLE_TRACK);
    drawArenaTiles();
    drawParticles(PARTICLE_TRAIL);
    drawTanks(greenTank.position, redTank.position);
    if (world.shots && bitmaps[GFX_SHOT]) {
        const Shot* shots = world.shots.get();
        for (int i = 0; i < world.shotCount; ++i)
            if (shots[i].owner != -1)
                pivotImage(backbuffer, bitmaps[GFX_SHOT], shots[i].position, 7, 3, shots[i].angle);
    }
    drawParticles(PARTICLE_MUZZLE_FLASH);
    drawParticles(PARTICLE_SMOKE);
    drawPanel(true);
    if (matchOver)
        drawEndOfMatch(timeUp, winner);
}
