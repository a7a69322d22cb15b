// A logout, a shutdown, a desktop's "quit", Ctrl+C or a closed terminal asks
// the game to end: the signal is noted (the game then ends as its close button
// ends it), and a second one ends the program as the signal would. Each case
// runs in a child process of its own (death tests), where a signal cannot
// reach the test runner.
#include "core/StopSignals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace {

std::atomic<int> calls{0};
void onStop() {
    calls.fetch_add(1);
}

// Exit code 0 when the signal was noted once, the callback called once and
// the process went on.
void noteOne(int number) {
    catchStopSignals(onStop);
    if (stopSignal() != 0)
        _exit(10);
    std::raise(number);
    _exit(stopSignal() == number && calls.load() == 1 ? 0 : 11);
}

} // namespace

TEST(StopSignals, EachIsNotedAndTheProgramGoesOn) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        EXPECT_EXIT(noteOne(number), testing::ExitedWithCode(0), "");
    }
}

TEST(StopSignals, ASecondOneEndsTheProgramAsTheSignalWould) {
    const struct {
        int first, second;
    } cases[] = {{SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGTERM, SIGINT}, {SIGHUP, SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
        EXPECT_EXIT(
            {
                catchStopSignals();
                std::raise(c.first);
                std::raise(c.second);
                _exit(0);
            },
            testing::KilledBySignal(c.second), "");
    }
}

// Installed again (after a library put its own handlers in place), the
// handlers are ours.
TEST(StopSignals, InstallingAgainReplacesAnotherHandler) {
    EXPECT_EXIT(
        {
            std::signal(SIGTERM, [](int) { _exit(20); });
            catchStopSignals(onStop);
            std::raise(SIGTERM);
            _exit(stopSignal() == SIGTERM ? 0 : 21);
        },
        testing::ExitedWithCode(0), "");
}
