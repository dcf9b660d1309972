// Keys from a scripted keyboard, line input and the Escape break-off.
#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/signals.h"
#include "support/scenario.h"

namespace {

struct KeyboardTest : ::testing::Test {
    ScriptedKeyboard keyboard;
    void SetUp() override {
        resetConsole();
        attachScriptKeyboard(WaitSource{keyboard.readFd});
    }
};

TEST_F(KeyboardTest, PollKeyNeverWaitsAndGivesExtendedKeysAsTwoCharacters) {
    EXPECT_EQ(pollKey(), "");
    keyboard.type("a" + F(1) + scanKey(72));
    EXPECT_EQ(pollKey(), "a");
    EXPECT_EQ(pollKey(), std::string("\0;", 2));
    EXPECT_EQ(pollKey(), std::string("\0H", 2));
    EXPECT_EQ(pollKey(), "");
}

TEST_F(KeyboardTest, ReadLineEchoesEditsAndEndsOnEnter) {
    keyboard.type("ab" + BACKSPACE + "c" + F(2) + ENTER);
    EXPECT_EQ(readLine("> "), "ac");
    EXPECT_EQ(screenRow(1).substr(0, 5), "> ac ");
    EXPECT_EQ(consoleScreen.cursorRow, 2);
    EXPECT_EQ(consoleScreen.cursorColumn, 1);
}

TEST_F(KeyboardTest, BackspaceAtTheStartOfAWrappedRowErasesTheEndOfTheRowAbove) {
    moveCursor(1, 79);
    keyboard.type("xyz" + BACKSPACE + BACKSPACE + ENTER);
    EXPECT_EQ(readLine(""), "x");
    EXPECT_EQ(screenRow(1).substr(78), "x ");
    EXPECT_EQ(screenRow(2)[0], ' ');
}

TEST_F(KeyboardTest, ReadLineHoldsAtMost255Characters) {
    keyboard.type(std::string(300, 'k') + ENTER);
    EXPECT_EQ(readLine("").size(), 255u);
}

TEST_F(KeyboardTest, TakeEscapeKeyLeavesTheOtherKeysQueued) {
    keyboard.type("1" + ESCAPE + "2");
    EXPECT_TRUE(takeEscapeKey());
    EXPECT_FALSE(takeEscapeKey());
    EXPECT_EQ(pollKey(), "1");
    EXPECT_EQ(pollKey(), "2");
}

TEST_F(KeyboardTest, AClosedKeyboardEndsAWaitInsteadOfHangingIt) {
    keyboard.type("q");
    keyboard.close();
    EXPECT_EQ(waitForKey(), "q");
    try {
        waitForKey();
        FAIL() << "the wait should end the run";
    } catch (const ProgramTermination& termination) {
        EXPECT_EQ(termination.status, EXIT_INPUT_CLOSED);
    }
}

// A terminal that hung up: its descriptor polls as gone and, like ncurses then, gives no key.
int emptyReadsOfAGoneTerminal = 0;
void readNothing(void (*)(std::string)) {
    // Ends a wait that would otherwise spin for ever, with a status the test tells apart.
    if (++emptyReadsOfAGoneTerminal == 1000) setTerminationRequest(10);
}
void paintNothing() {}

TEST_F(KeyboardTest, AHungUpTerminalEndsAWaitInsteadOfSpinning) {
    ScriptedKeyboard line;
    line.close();  // the far end is gone: the descriptor polls as hung up
    emptyReadsOfAGoneTerminal = 0;
    attachTerminal({WaitSource{line.readFd}, readNothing, paintNothing, paintNothing, nullptr});
    int status = 0;
    try {
        waitForKey();
    } catch (const ProgramTermination& termination) {
        status = termination.status;
    }
    detachTerminal();
    EXPECT_EQ(status, EXIT_INPUT_CLOSED);
    EXPECT_LT(emptyReadsOfAGoneTerminal, 10);
}

TEST_F(KeyboardTest, ATerminationRequestEndsTheNextWait) {
    setTerminationRequest(15);
    EXPECT_THROW(waitForKey(), ProgramTermination);
}

}  // namespace
