// The program's one family of ways out of a step: a failing operation, the end of the run, a
// transfer broken off. Every one derives from ProgramStop, so a single catch can let all pass
// through a frame; each layer throws its own and the dialogues show them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

struct ProgramStop {};

// A failing file-system or serial-line operation, as screen text
// (e.g. "impossibile aprire PROG.fxp: No such file").
struct SystemFailure : ProgramStop {
    explicit SystemFailure(std::string text) : what(std::move(text)) {}
    std::string what;
};

// The run must end with this exit status: a termination request came, or the keyboard is gone.
struct ProgramTermination : ProgramStop {
    explicit ProgramTermination(int exitStatus) : status(exitStatus) {}
    int status;
};

// The user broke a transfer off.
struct LinkInterrupted : ProgramStop {};

// The failure policy's entry: never returns.
[[noreturn]] void handleFailure(std::string_view what);
// The same, with the reason of the last failed system call (errno) after a colon.
[[noreturn]] void handleSystemError(std::string_view what);
// The reason of an errno value as screen text.
std::string systemReason(int errorNumber);
