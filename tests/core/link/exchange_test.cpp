// The progress pacer on a clock the test moves: the first offer is reported, then at most one an
// interval, whatever the count; and a block's count while the line falls silent, on a real
// pseudo-terminal.
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "core/link/exchange.h"
#include "support/scenario.h"

namespace {

TEST(ProgressPacer, ReportsTheFirstOfferAndThenOneAnIntervalOnItsClock) {
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    std::vector<int> reported;
    ProgressPacer pacer([&](int done) { reported.push_back(done); }, [&] { return now; });
    struct {
        std::chrono::milliseconds at;
        int done;
    } offers[] = {{0ms, 0}, {1ms, 1}, {99ms, 2}, {100ms, 3}, {150ms, 4}, {199ms, 5}, {200ms, 6},
                  {1000ms, 7}, {1001ms, 8}};
    for (const auto& offer : offers) {
        now = std::chrono::steady_clock::time_point{} + offer.at;
        EXPECT_EQ(pacer.due(), offer.done == 0 || offer.done == 3 || offer.done == 6 ||
                                   offer.done == 7)
            << "at " << offer.at.count() << " ms";
        pacer.offer(offer.done);
    }
    EXPECT_EQ(reported, (std::vector<int>{0, 3, 6, 7}));
}

TEST(ProgressPacer, KeepsTheOfferItHoldsBackUntilItIsDue) {
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    std::vector<int> reported;
    ProgressPacer pacer([&](int done) { reported.push_back(done); }, [&] { return now; });
    pacer.offer(0);
    now += 30ms;
    pacer.offer(1);
    pacer.offer(2);
    EXPECT_TRUE(pacer.holding());
    EXPECT_EQ(pacer.millisecondsUntilDue(), 70);
    pacer.reportHeldWhenDue();
    EXPECT_EQ(reported, std::vector<int>{0}) << "not before the interval ends";
    now += 70ms;
    EXPECT_EQ(pacer.millisecondsUntilDue(), 0);
    pacer.reportHeldWhenDue();
    EXPECT_EQ(reported, (std::vector<int>{0, 2}));
    EXPECT_FALSE(pacer.holding());
    now += 500ms;
    pacer.reportHeldWhenDue();
    EXPECT_EQ(reported, (std::vector<int>{0, 2})) << "a count is reported once";
}

// Half a block arrives at once, then the line is silent: the count of what came is drawn when the
// redraw interval ends, not only when the next byte comes.
TEST(ReadBlock, ACountHeldBackIsReportedWhenTheLineFallsSilent) {
    int master = -1;
    int slave = -1;
    char name[256];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    setenv("PONTECALC_PORT", name, 1);
    ScriptedKeyboard keyboard;
    attachScriptKeyboard(WaitSource{keyboard.readFd});
    openLinkPort(keyboardBreakOff());

    std::atomic<int> lastReported{-1};
    ProgressPacer pacer([&](int done) { lastReported = done; });
    int duringSilence = -1;
    std::thread calculator([&] {
        std::string half(50, 'x');
        ASSERT_EQ(write(master, half.data(), half.size()), 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(PROGRESS_REDRAW_MS * 3));
        duringSilence = lastReported;
        ASSERT_EQ(write(master, half.data(), half.size()), 50);
    });
    std::int16_t block[100] = {};
    readBlock(block, 100, pacer);
    calculator.join();
    closeLinkPort(CloseMode::Drain);
    attachScriptKeyboard(WaitSource{});
    unsetenv("PONTECALC_PORT");
    close(master);
    close(slave);

    EXPECT_EQ(duringSilence, 50) << "the count stood still while the line was silent";
    EXPECT_EQ(block[99], 'x');
}

}  // namespace
