// The menu program's command line: which words are options and which the working directory.
#include "shell/command_line.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::vector<std::string> arguments;
    CommandLineAsk ask;
    std::vector<std::string> directoryWords;
};

TEST(CommandLine, TakesHelpAndVersionUpToTheEndOfOptionsAndEveryOtherWordAsTheDirectory) {
    using enum CommandLineAsk;
    const Case cases[] = {
        {{}, Run, {}},
        {{"lavoro"}, Run, {"lavoro"}},
        {{"miei", "programmi"}, Run, {"miei", "programmi"}},
        {{"--help"}, Help, {}},
        {{"--version"}, Version, {}},
        {{"lavoro", "--help"}, Help, {}},
        {{"--version", "--help"}, Version, {}},
        {{"--", "-x"}, Run, {"-x"}},
        {{"--", "--help"}, Run, {"--help"}},
        {{"--", "--"}, Run, {"--"}},
        {{"-x"}, Run, {"-x"}},
        {{"-h"}, Run, {"-h"}},
        {{"--aiuto"}, Run, {"--aiuto"}},
    };
    for (const Case& c : cases) {
        CommandLine line = readCommandLine(c.arguments);
        std::string shown = testing::PrintToString(c.arguments);
        EXPECT_EQ(line.ask, c.ask) << shown;
        EXPECT_EQ(line.directoryWords, c.directoryWords) << shown;
    }
}

}  // namespace
