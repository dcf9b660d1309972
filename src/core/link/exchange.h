// The exchange steps of the two transfers, free of any screen: each reads or writes the open line
// (whose waits watch the break-off source given at the open) and reports a block's progress
// through a small callback.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "core/link/link_port.h"

// Ten reports a second keep a count alive without the screen work slowing the line.
constexpr int PROGRESS_REDRAW_MS = 100;
// A sender repeats its start byte this often until the calculator answers: a calculator that is
// not yet in receive mode does not see the bytes sent before.
constexpr int START_REPEAT_MS = 500;

// Hands a moving block's count to a callback: the first offer, then at most one an interval. An
// offer held back is kept, so the count can be reported when the interval ends even if no
// further offer comes.
struct ProgressPacer {
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    explicit ProgressPacer(std::function<void(int done)> report,
                           Clock clock = std::chrono::steady_clock::now);

    // Whether an offer would be reported now.
    bool due() const;
    void offer(int done);
    // Whether an offer is held back, how long until it is due, and reporting it when it is.
    bool holding() const { return held >= 0; }
    int millisecondsUntilDue() const;
    void reportHeldWhenDue();

    std::function<void(int done)> report;
    Clock clock;
    bool reported = false;
    std::chrono::steady_clock::time_point lastReport{};
    int held = -1;  // the latest count not yet reported, -1 for none
};

// Skips everything the calculator sends before its start byte.
void waitForStart();
// Sends the start byte, and again every START_REPEAT_MS while no answer has come; returns the
// first byte the calculator sends.
int sendStartUntilAnswered();
TransferHeader readHeader();
// Reads `length` bytes into block, offering the count before each one; while the line is silent a
// count held back is still reported when its interval ends.
void readBlock(std::int16_t* block, int length, ProgressPacer& progress);
// Sends the values as bytes, then waits until the port has put them all on the wire. The count
// follows the bytes that have left the port, not those handed to its driver, which takes a whole
// program at once; so it keeps counting while the driver sends the rest on.
void sendBlock(const std::int16_t* values, int length, ProgressPacer& progress);
