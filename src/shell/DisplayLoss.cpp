#include "shell/DisplayLoss.h"

#include "core/Logger.h"

#include <X11/Xlib.h>

#include <atomic>
#include <unistd.h>

namespace {
std::atomic<Logger*> lossLog{nullptr};

// Runs on whichever thread met the broken connection (the main thread or the
// library's input thread). It must not return: the X library would end the
// process itself. The process's exit handlers would talk to the lost display
// again, so it ends without them.
int onDisplayLost(Display*) {
    if (Logger* log = lossLog.load()) {
        log->log(LOG_ERROR, "the display was lost (the X server ended or the window was "
                            "killed): the game ends");
        log->finish();
    }
    ::_exit(DISPLAY_LOST_EXIT_CODE);
}
} // namespace

void watchForDisplayLoss(Logger* log) {
    lossLog.store(log);
    XSetIOErrorHandler(onDisplayLost);
}
