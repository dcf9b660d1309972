// The progress line on an injected clock: drawn at column 16 of its row without moving the print
// position, only when its pacer reports, and blanked when it goes.
#include <gtest/gtest.h>

#include <chrono>

#include "console/console.h"
#include "shell/shell.h"
#include "support/calculator_run.h"
#include "support/scenario.h"
#include "ui/progress.h"

namespace {

TEST(ProgressLine, DrawsAsideOnlyWhenDueAndBlanksItselfAtTheEnd) {
    using namespace std::chrono_literals;
    resetProgram();
    moveCursor(5, 1);
    printText("", WithLineEnd);  // the print position stands on row 6, column 1
    std::chrono::steady_clock::time_point now{};
    {
        ProgressLine line(10, [&] { return now; });
        line.pacer.offer(0);
        EXPECT_EQ(rowText(6), at(16, progressText(0, 10)));
        now += 50ms;
        line.pacer.offer(4);
        EXPECT_EQ(rowText(6), at(16, progressText(0, 10))) << "not due yet";
        now += 50ms;
        line.pacer.offer(5);
        EXPECT_EQ(rowText(6), at(16, progressText(5, 10)));
        EXPECT_EQ(consoleScreen.cursorRow, 6);
        EXPECT_EQ(consoleScreen.cursorColumn, 1);
    }
    EXPECT_EQ(rowText(6), "");
}

}  // namespace
