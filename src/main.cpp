// Pontecalc: moves programs between this computer and the calculator over a serial cable.
#include <cstdio>
#include <string>
#include <vector>

#include "console/terminal.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    int status;
    {
        TerminalSession terminal;
        if (!terminal.ready) {
            std::fprintf(stderr, "pontecalc: %s\n", terminal.error.c_str());
            return 1;
        }
        status = pontecalcMain(arguments);
    }
    // The terminal is given back by now, so the reason stands on the user's own screen.
    if (!startupFailureMessage.empty()) std::fprintf(stderr, "%s\n", startupFailureMessage.c_str());
    return status;
}
