/*
 * A shot slot as plain data; a default-constructed one is free.
 */
#pragma once
#include "match/Vec2.h"

#include <cstdint>

struct Shot {
    Vec2 position;
    Vec2 velocity;
    float angle = 0.0f;
    float speed = 0.0f;
    std::int32_t owner = -1; // -1 free, 0 green, 1 red
};
