#pragma once
// The meeting service as the meeting's fuzz targets run it: a small table,
// limits out of the way, so that rooms are made, joined and ended across
// inputs.
#include "MeetService.h"

inline MeetConfig meetFuzzConfig() {
    MeetConfig c;
    c.capacity = 16;
    c.limiterSlots = 16;
    c.roomPort = 27533;
    c.relaySecret = "fuzz secret";
    c.joinsPerWindow = 1000;
    c.createsPerWindow = 1000;
    c.prefixJoinsPerWindow = 1000;
    c.prefixCreatesPerWindow = 1000;
    return c;
}
