#include "core/StopSignals.h"

#include <atomic>
#include <csignal>

namespace {

const int STOP_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<int> received{0};
std::atomic<void (*)()> callback{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler stores it");
static_assert(std::atomic<void (*)()>::is_always_lock_free, "a signal handler reads it");

void takeDefault(int number) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(number, &action, nullptr);
}

void onSignal(int number) {
    // The first of these signals is noted; its handler is gone already
    // (SA_RESETHAND), and the others' are taken away here, so the next one
    // ends the program as if nothing had caught it.
    int none = 0;
    received.compare_exchange_strong(none, number);
    for (int other : STOP_SIGNALS)
        if (other != number)
            takeDefault(other);
    if (void (*call)() = callback.load())
        call();
}

} // namespace

void catchStopSignals(void (*onStop)()) {
    callback.store(onStop);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : STOP_SIGNALS)
        sigaddset(&action.sa_mask, number);
    // Waits the program was in go on; the handler runs once.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int number : STOP_SIGNALS)
        sigaction(number, &action, nullptr);
}

int stopSignal() {
    return received.load();
}

const char* stopSignalName(int number) {
    switch (number) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return number == 0 ? "" : "a signal";
    }
}
