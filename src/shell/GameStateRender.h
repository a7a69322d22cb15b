#pragma once
// The decisions of a match frame that need the library (defined with the
// match view, shell/AllegroMatchView.cpp); the rules that do not are in
// match/Hud.h.
#include "match/Hud.h"

#include <cstdint>

// Allegro's angle for a match angle in degrees (256 to the full turn, 16.16).
std::int32_t allegroAngle(float degrees);
