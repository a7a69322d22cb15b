/*
 * Turns match values into what the status display shows: clock text and style, bar rows, image
 * ids, the foe dot and the result line. The functions keep no state between calls, so each result
 * depends on the arguments, plus the translation for the result line.
 */
#include "match/Hud.h"

#include "core/ResourceIds.h"
#include "core/Translate.h"

#include <cmath>
#include <cstdio>

ClockFace clockFace(std::int32_t ticksLeft, std::int32_t rate) {
    ClockFace face;
    if (ticksLeft >= 0 && rate > 0) {
        const float q = static_cast<float>(ticksLeft) / static_cast<float>(rate);
        face.minutes = static_cast<unsigned>(std::floor(q) / 60.0f);
        // Widened to 64 bits so the product cannot overflow. At rate 60, 5459 ticks give 1 minute,
        // 3600 ticks are taken off, and the remaining 1859 show as 30 seconds.
        const std::int64_t wholeMinutes = static_cast<std::int64_t>(face.minutes) * rate * 60;
        face.seconds = static_cast<unsigned>((ticksLeft - wholeMinutes) / rate);
    }
    // A negative ticksLeft leaves both fields at 0, so 00:00 comes out in the alarm style.
    if (face.minutes == 0 && face.seconds <= 30)
        face.style = face.seconds % 2 == 0 ? CLOCK_ALARM : CLOCK_WARNING;
    std::snprintf(face.text, sizeof face.text, "%02u:%02u", face.minutes, face.seconds);
    return face;
}

int barFirstRow(int height, float value, float maximum) {
    if (height <= 0)
        return 0;
    const float h = static_cast<float>(height);
    const float rows = h - h * std::trunc(value) / maximum;
    // Height 50 with 30.7 of 100 gives row 35, so 15 rows show. NaN, as from 0 of 0, must be
    // caught before the cast to int and shows nothing.
    if (std::isnan(rows) || rows >= h)
        return height;
    if (rows <= 0.0f)
        return 0;
    return static_cast<int>(rows);
}

int leverImage(float lever) {
    if (lever == 1.0f)
        return GFX_LEVER0;
    if (lever == 0.0f)
        return GFX_LEVER1;
    if (lever == -1.0f)
        return GFX_LEVER2;
    return -1;
}

int lampImage(std::int32_t reloadCounter) {
    return reloadCounter != 0 ? GFX_LAMP0 : GFX_LAMP1;
}

Vec2 foeDot(Vec2 picture, Vec2 self, Vec2 foe) {
    return picture + polar(28.0f, angleOf(foe - self));
}

int smokePattern(float size) {
    // Steps of five: size 12 gives 2, below 5 is drawn solid, and 20 or more shares the last
    // pattern.
    const float n = std::floor(size / 5.0f);
    if (n >= 4.0f)
        return GFX_PATTERN4;
    if (n == 3.0f)
        return GFX_PATTERN3;
    if (n == 2.0f)
        return GFX_PATTERN2;
    if (n == 1.0f)
        return GFX_PATTERN;
    return -1;
}

int smokeShade(float size) {
    const float s = std::trunc(size);
    if (s <= 5.0f)
        return SMOKE_BLACK;
    if (s <= 10.0f)
        return SMOKE_DARK_GREY;
    return SMOKE_GREY;
}

void composeResultLine(char* out, std::size_t size, int winner, const char* greenName,
                       const char* redName, bool flawless) {
    if (size == 0)
        return;
    const std::string line =
        winner != 0 && winner != 1
            ? std::string(tr("Well fought, but neither of you is victorious!"))
            : fillIn(flawless ? tr("%s wins the match (flawless)!") : tr("%s wins the match!"),
                     {winner == 0 ? greenName : redName});
    std::snprintf(out, size, "%s", line.c_str());
}
