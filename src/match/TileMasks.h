#pragma once
// Which pixels of the rock images are solid, read once from the images when
// they are loaded. The simulation collides against these masks.
#include <cstdint>

enum TileMaskIndex {
    MASK_ROCK0 = 0, // rubble
    MASK_ROCK1,
    MASK_ROCK2,
    MASK_ROCK3,
    MASK_ROCK4,
    MASK_ROCK5,
    MASK_ROCKSOLID,
    MASK_COUNT
};

struct TileMasks {
    // solid[image][v][u]: 1 where the image's pixel (u, v) is not transparent.
    std::uint8_t solid[MASK_COUNT][32][32] = {};
};
