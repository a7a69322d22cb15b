#pragma once
// When the display goes away under the game (the X server ends, or the
// window's client is killed), the X library calls a handler and then ends the
// process; the default one ends it without a word in the log. Ours writes
// why to the log, then its finish line, and ends the process at once with
// DISPLAY_LOST_EXIT_CODE: nothing else can be drawn, and the players file is
// only ever replaced whole, so it stays as it was last saved.
class Logger;

constexpr int DISPLAY_LOST_EXIT_CODE = -3;

// Installs the handler; log (may be null) is where it writes.
void watchForDisplayLoss(Logger* log);
