#pragma once
// A local match in the runner: played from an arena with key scripts or
// computer drivers (and perhaps recorded), or a recording played back and
// checked against its state hashes and result (and perhaps drawn into a
// clip), printing what happened update by update.
#include "SimOptions.h"

// Exit codes as the runner's usage text gives them.
int runLocalMatch(const RunOptions& options);
