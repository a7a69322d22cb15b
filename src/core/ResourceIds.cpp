/*
 * Constant tables that turn a graphic or sample number into a file name, or a sample number into
 * its enumerator's name. Entries match the enums in core/ResourceIds.h by position alone, so
 * adding, removing or moving an enumerator needs the same change here.
 */
#include "core/ResourceIds.h"

// GFX_COUNT fixes the size: a name too many fails to compile, but one too few leaves a null
// pointer at the end.
const char* const graphicFileNames[GFX_COUNT] = {
    "ARMORBAR.PCX", "EXPL0.PCX",    "EXPL1.PCX",    "EXPL2.PCX",    "EXPL3.PCX",    "EXPL4.PCX",
    "EXPL5.PCX",    "EXPL6.PCX",    "EXPL7.PCX",    "GTANKB.PCX",   "GTANKG.PCX",   "HEATBAR.PCX",
    "LAMP0.PCX",    "LAMP1.PCX",    "LEVER0.PCX",   "LEVER1.PCX",   "LEVER2.PCX",   "MUZZLE.PCX",
    "ROCK0.PCX",    "ROCK1.PCX",    "ROCK2.PCX",    "ROCK3.PCX",    "ROCK4.PCX",    "ROCK5.PCX",
    "RTANKB.PCX",   "RTANKG.PCX",   "SHOT.PCX",     "STATUS.PCX",   "TIME.PCX",     "ROCKSOLID.PCX",
    "PATTERN.PCX",  "PATTERN2.PCX", "PATTERN3.PCX", "PATTERN4.PCX", "PATTERN5.PCX", "TANKTRACK.PCX",
};

// Ids ending in _P1 and _P2 share a file: entries 6 and 9 are both trackbase.wav.
const char* const sampleFileNames[SFX_COUNT] = {
    "alarm.wav",        "boom.wav",         "c1ready.wav",       "c2ready.wav",
    "phroooo.wav",      "switch.wav",       "trackbase.wav",     "trackdamaged2.wav",
    "trackdamaged.wav", "trackbase.wav",    "trackdamaged2.wav", "trackdamaged.wav",
    "tracksrotate.wav", "tracksrotate.wav", "menumove.wav",      "menuchoose.wav",
    "menuback.wav",
};

const char* const sampleIdNames[SFX_COUNT] = {
    "SFX_ALARM",
    "SFX_BOOM",
    "SFX_C1READY",
    "SFX_C2READY",
    "SFX_PHROOOO",
    "SFX_SWITCH",
    "SFX_TRACKBASE_P1",
    "SFX_TRACKDAMAGED2_P1",
    "SFX_TRACKDAMAGED_P1",
    "SFX_TRACKBASE_P2",
    "SFX_TRACKDAMAGED2_P2",
    "SFX_TRACKDAMAGED_P2",
    "SFX_TRACKSROTATE_P1",
    "SFX_TRACKSROTATE_P2",
    "SFX_MENU_MOVE",
    "SFX_MENU_CHOOSE",
    "SFX_MENU_BACK",
};
