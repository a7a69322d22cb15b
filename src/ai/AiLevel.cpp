#include "ai/AiLevel.h"

#include <cctype>
#include <cstring>

namespace {

const AiSkill SKILLS[AI_LEVEL_COUNT] = {
    // Rookie: slow to react, sprays shots roughly aimed, never leads,
    // ignores the heat, plods along routes it seldom revises.
    {15, 7.0f, 0.0f, 20.0f, false, false, false, false, false, false, 60, 260.0f, false, false,
     40.0f, 45, 0, 1},
    // Veteran: quick, fair aim, half a lead, fires only down a clear line
    // and stops before the gun locks up.
    {6, 2.5f, 0.6f, 14.0f, false, true, false, false, false, true, 30, 360.0f, false, true, 8.0f, 0,
     1, 1},
    // Ace: sees almost at once, aims true, leads fully, fires only shots that
    // land, keeps the gun cool, takes cover when losing.
    {1, 0.3f, 1.0f, 9.0f, true, true, true, true, true, true, 12, 420.0f, false, true, 8.0f, 0, 2,
     3},
    // Master: the Ace's eye and hand, and in a fight it plays its moves
    // forward in a snapshot of the match before making them.
    {1, 0.3f, 1.0f, 9.0f, true, true, true, true, true, true, 12, 420.0f, true, true, 8.0f, 0, 3,
     9},
};

const char* const NAMES[AI_LEVEL_COUNT] = {"Rookie", "Veteran", "Ace", "Master"};

} // namespace

const AiSkill& aiSkill(AiLevel level) {
    int i = static_cast<int>(level);
    if (i < 0 || i >= AI_LEVEL_COUNT)
        i = 0;
    return SKILLS[i];
}

const char* aiLevelName(AiLevel level) {
    int i = static_cast<int>(level);
    if (i < 0 || i >= AI_LEVEL_COUNT)
        i = 0;
    return NAMES[i];
}

bool parseAiLevel(const char* text, AiLevel& out) {
    if (!text)
        return false;
    for (int i = 0; i < AI_LEVEL_COUNT; ++i) {
        const char* name = NAMES[i];
        std::size_t n = std::strlen(name);
        if (std::strlen(text) != n)
            continue;
        bool same = true;
        for (std::size_t k = 0; k < n && same; ++k)
            same = std::tolower(static_cast<unsigned char>(text[k])) ==
                   std::tolower(static_cast<unsigned char>(name[k]));
        if (same) {
            out = static_cast<AiLevel>(i);
            return true;
        }
    }
    return false;
}

const char* aiLevelChoices() {
    return "rookie, veteran, ace or master";
}
