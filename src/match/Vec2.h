#pragma once
// 2-vectors of floats and the angle helpers of the match (degrees, 0 pointing
// right, growing clockwise on the screen since y points down).

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(float s, Vec2 v) {
    return {s * v.x, s * v.y};
}

// a modulo 360 with the sign of a, then moved into [0, 360).
float wrapAngle(float a);
// (len cos a, len sin a), a in degrees.
Vec2 polar(float len, float a);
float lengthOf(Vec2 v);
// Direction of v in degrees, [0, 360); 0 for the zero vector.
float angleOf(Vec2 v);
// v scaled to length 1; the zero vector stays zero.
Vec2 normalized(Vec2 v);
