// The crash path: the terminal is given back first, then the handler that was installed before
// (a sanitizer's, say) gets the signal.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/signals.h"

namespace {

volatile std::sig_atomic_t order = 0;
volatile std::sig_atomic_t restoredAt = 0;
volatile std::sig_atomic_t previousAt = 0;

void restoreTerminalForTest() {
    order = order + 1;
    restoredAt = order;
}

void previousHandler(int) {
    order = order + 1;
    previousAt = order;
}

TEST(CrashHandler, GivesTheTerminalBackThenChainsToTheHandlerThatWasThere) {
    struct sigaction previous {};
    previous.sa_handler = previousHandler;
    sigemptyset(&previous.sa_mask);
    struct sigaction saved {};
    ASSERT_EQ(sigaction(SIGSYS, &previous, &saved), 0);
    installCrashHandlers(restoreTerminalForTest);
    installCrashHandlers(restoreTerminalForTest);  // a second install must not chain to itself
    raise(SIGSYS);
    EXPECT_EQ(restoredAt, 1);
    EXPECT_EQ(previousAt, 2);
    sigaction(SIGSYS, &saved, nullptr);
}

TEST(TerminationRequest, IsStoredUntilCleared) {
    clearTerminationRequest();
    installTerminationHandlers();
    raise(SIGUSR1);
    EXPECT_EQ(terminationRequest(), SIGUSR1);
    clearTerminationRequest();
    EXPECT_EQ(terminationRequest(), 0);
}

}  // namespace
