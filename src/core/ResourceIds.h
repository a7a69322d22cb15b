#pragma once
// Indexes of the image and sample tables and the files they are loaded from.

enum GraphicId {
    GFX_ARMORBAR = 0,
    GFX_EXPL0,
    GFX_EXPL1,
    GFX_EXPL2,
    GFX_EXPL3,
    GFX_EXPL4,
    GFX_EXPL5,
    GFX_EXPL6,
    GFX_EXPL7,
    GFX_GTANKB,
    GFX_GTANKG,
    GFX_HEATBAR,
    GFX_LAMP0,
    GFX_LAMP1,
    GFX_LEVER0,
    GFX_LEVER1,
    GFX_LEVER2,
    GFX_MUZZLE,
    GFX_ROCK0,
    GFX_ROCK1,
    GFX_ROCK2,
    GFX_ROCK3,
    GFX_ROCK4,
    GFX_ROCK5,
    GFX_RTANKB,
    GFX_RTANKG,
    GFX_SHOT,
    GFX_STATUS,
    GFX_TIME,
    GFX_ROCKSOLID,
    GFX_PATTERN,
    GFX_PATTERN2,
    GFX_PATTERN3,
    GFX_PATTERN4,
    GFX_PATTERN5,
    GFX_TANKTRACK,
    GFX_COUNT
};

enum SampleId {
    SFX_ALARM = 0,
    SFX_BOOM,
    SFX_C1READY,
    SFX_C2READY,
    SFX_PHROOOO,
    SFX_SWITCH,
    SFX_TRACKBASE_P1,
    SFX_TRACKDAMAGED2_P1,
    SFX_TRACKDAMAGED_P1,
    SFX_TRACKBASE_P2,
    SFX_TRACKDAMAGED2_P2,
    SFX_TRACKDAMAGED_P2,
    SFX_TRACKSROTATE_P1,
    SFX_TRACKSROTATE_P2,
    SFX_MENU_MOVE,
    SFX_MENU_CHOOSE,
    SFX_MENU_BACK,
    SFX_COUNT
};
// The match's own samples come first; the menus' follow them.
constexpr int SFX_MATCH_COUNT = SFX_MENU_MOVE;

// File names inside "./gfx/", by GraphicId.
extern const char* const graphicFileNames[GFX_COUNT];
// File names inside "./sfx/", by SampleId (the track sounds appear twice).
extern const char* const sampleFileNames[SFX_COUNT];
// Enumerator names by SampleId ("SFX_BOOM"), for logs and the match runner.
extern const char* const sampleIdNames[SFX_COUNT];
