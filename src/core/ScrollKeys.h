#pragma once
// The keys of the screens that scroll through a list or a text (Scores and
// the manual), as sampled once per pass.

struct ScrollKeys {
    bool esc = false;
    bool up = false;
    bool down = false;
    bool pgUp = false;
    bool pgDn = false;
    bool home = false;
    bool end = false;
};
