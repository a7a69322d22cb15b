#include "match/Vec2.h"

#include <cmath>

namespace {
// Degrees to radians as the game has always used it.
constexpr double DEGREES_TO_RADIANS = 0.017453292;
constexpr double RADIANS_TO_DEGREES = 57.29578;
} // namespace

float wrapAngle(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0.0f)
        r = r + 360.0f;
    // A tiny negative remainder plus 360 rounds to 360 itself in float, which
    // is the same direction as 0; keep stored angles inside [0, 360).
    if (r >= 360.0f)
        r = 0.0f;
    return r;
}

Vec2 polar(float len, float a) {
    double radians = static_cast<double>(a) * DEGREES_TO_RADIANS;
    return {static_cast<float>(len * std::cos(radians)),
            static_cast<float>(len * std::sin(radians))};
}

float lengthOf(Vec2 v) {
    double x = v.x;
    double y = v.y;
    return static_cast<float>(std::sqrt(x * x + y * y));
}

float angleOf(Vec2 v) {
    float len = lengthOf(v);
    if (len == 0.0f)
        return 0.0f;
    double c = static_cast<double>(v.x) / len;
    // Rounding can never push |x| / len past 1, but a NaN or an infinite
    // component must not reach acos with a value outside its domain either.
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    float t = static_cast<float>(std::acos(c) * RADIANS_TO_DEGREES);
    if (v.y < 0.0f)
        return 360.0f - t;
    return t;
}

Vec2 normalized(Vec2 v) {
    float len = lengthOf(v);
    if (len == 0.0f)
        return {0.0f, 0.0f};
    return {v.x / len, v.y / len};
}
