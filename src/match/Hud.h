#pragma once
// The rules of the match's status display that need no bitmap: what the clock
// shows, how much of a bar shows, which lever and lamp images stand, where
// the foe dot sits, how a smoke puff is drawn and what the end-of-match box
// says. The shell draws with them.
#include "match/Vec2.h"

#include <cstddef>
#include <cstdint>

enum ClockStyle {
    CLOCK_PLAIN = 0, // white on the clock's plate
    CLOCK_WARNING,   // light red on the plate: last 30 seconds, odd second
    CLOCK_ALARM,     // white on a red plate: last 30 seconds, even second (alarm sounds)
};

struct ClockFace {
    unsigned minutes = 0;
    unsigned seconds = 0;
    int style = CLOCK_PLAIN;
    char text[16] = {}; // "%02u:%02u"
};

// The clock for ticksLeft logic updates left at rate updates per second;
// 00:00 once ticksLeft is negative.
ClockFace clockFace(std::int32_t ticksLeft, std::int32_t rate);

// First row of a bar image of the given height that shows value of maximum:
// the rows from it to the bottom are drawn. height means nothing shows, 0 the
// whole bar. The value's fraction is dropped before dividing.
int barFirstRow(int height, float value, float maximum);

// The lever image for a lever value, or -1 for a value that is not -1, 0 or +1.
int leverImage(float lever);

// The gun lamp: GFX_LAMP0 while the gun reloads, GFX_LAMP1 once it is ready.
int lampImage(std::int32_t reloadCounter);

// The dot beside a panel's tank picture (centred at `picture`) on the side
// where the other tank is: 28 pixels from the centre towards the foe's bearing.
Vec2 foeDot(Vec2 picture, Vec2 self, Vec2 foe);

// Smoke puff of a size: the pattern image (GraphicId) or -1 for solid drawing,
// and the shade by its radius in whole pixels.
enum SmokeShade { SMOKE_BLACK = 0, SMOKE_DARK_GREY, SMOKE_GREY };
int smokePattern(float size);
int smokeShade(float size);

// The result line of the end-of-match box, composed into out (truncated to
// size). winner: -1 draw, 0 green, 1 red; flawless applies to the winner.
void composeResultLine(char* out, std::size_t size, int winner, const char* greenName,
                       const char* redName, bool flawless);
