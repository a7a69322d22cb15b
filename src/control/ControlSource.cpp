/*
 * Runs one match update: both sources are asked against the same world, before the update changes
 * it.
 */
#include "control/ControlSource.h"

#include "match/MatchRun.h"

UpdateControls driveUpdate(MatchRun& run, MatchWorld& world, ControlSource& green,
                           ControlSource& red) {
    UpdateControls used;
    used.tank[0] = green.nextControls(world, 0, run.updates);
    used.tank[1] = red.nextControls(world, 1, run.updates);
    run.update(world, used.tank[0], used.tank[1]);
    return used;
}
