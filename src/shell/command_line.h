// The menu program's command line: --help and --version, "--" to end the options, and the
// working directory, which is every other word joined with spaces.
#pragma once

#include <string>
#include <vector>

enum class CommandLineAsk { Run, Help, Version };

struct CommandLine {
    CommandLineAsk ask = CommandLineAsk::Run;
    std::vector<std::string> directoryWords;  // the working directory's words; none: ask for it
};

CommandLine readCommandLine(const std::vector<std::string>& arguments);

extern const char* const PONTECALC_HELP;
extern const char* const PONTECALC_VERSION_TEXT;
