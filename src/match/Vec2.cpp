#include "match/Vec2.h"

float wrapAngle(float a) {
    return a;
}
Vec2 polar(float, float) {
    return {};
}
float lengthOf(Vec2) {
    return 0.0f;
}
float angleOf(Vec2) {
    return 0.0f;
}
Vec2 normalized(Vec2 v) {
    return v;
}
