// fxp's link verbs apart from the line: the default name from the time, and the line's failure
// texts, as the platform really words them, turned into English with no Italian left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "fxp/link_verbs.h"
#include "platform/serial_line.h"

namespace {

TEST(ReceivedFileName, DateAndTimeOfTheLocalClock) {
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(receivedFileName(1797953400), "prog-20261222-153000.fxp");
    EXPECT_EQ(receivedFileName(0), "prog-19700101-000000.fxp");
}

// The words of the menu's Italian texts that must never reach fxp's English.
void expectEnglish(const std::string& text) {
    for (const char* italian : {"impossibile", "linea", "Linee", "presente", "interrotta",
                                "non \xC3\xA8", "sceglie", "in uso"}) {
        EXPECT_EQ(text.find(italian), std::string::npos) << text;
    }
}

std::string openFailure(const std::string& device, bool chosenByUser) {
    std::string failure;
    EXPECT_FALSE(openSerialLine(device, chosenByUser, failure));
    return englishLineText(failure);
}

TEST(EnglishLineText, TheOpenFailuresOfThePlatform) {
    struct Case {
        std::string device;
        bool chosenByUser;
        std::string expected;
    };
    char plainFile[] = "/tmp/fxp-not-a-line-XXXXXX";
    int fd = mkstemp(plainFile);
    ASSERT_GE(fd, 0);
    close(fd);
    const Case CASES[] = {
        {"/nonexistent/ttyS9", true, "cannot open /nonexistent/ttyS9: No such file or directory"},
        {"/nonexistent/ttyS9", false, "(--port or PONTECALC_PORT chooses another line)"},
        {"/nonexistent/ttyS9", false, "serial line"},
        {plainFile, true, std::string("cannot use ") + plainFile + ": not a serial line"},
    };
    for (const Case& test : CASES) {
        std::string text = openFailure(test.device, test.chosenByUser);
        EXPECT_NE(text.find(test.expected), std::string::npos) << text;
        expectEnglish(text);
    }
    unlink(plainFile);
}

TEST(EnglishLineText, ACutLineAndAnUnknownTextAsTheyAre) {
    EXPECT_EQ(englishLineText("linea /dev/ttyUSB0 interrotta"),
              "line /dev/ttyUSB0 was cut off (cable pulled or device gone)");
    EXPECT_EQ(englishLineText("linea /dev/ttyS1 in uso da un altro programma"),
              "line /dev/ttyS1 is in use by another program");
    EXPECT_EQ(englishLineText("linea /dev/ttyS1 in uso da cat (PID 4711)"),
              "line /dev/ttyS1 is in use by cat (PID 4711)");
    EXPECT_EQ(englishLineText("something else \x8A"), "something else \xC3\xA8");
}

}  // namespace
