// Pontecalc: moves programs between this computer and the calculator over a serial cable.
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/terminal.h"
#include "shell/shell.h"

namespace {

void paintConsole() {
    paintTerminal(TerminalFrame{&consoleScreen.cells[0][0], SCREEN_ROWS, SCREEN_COLUMNS,
                                consoleScreen.cursorRow, consoleScreen.cursorColumn});
}

// Joins the terminal to the console for as long as it lives.
struct AttachedTerminal {
    AttachedTerminal() {
        attachTerminal({terminalInput(), readTerminalKeys, paintConsole, ringTerminalBell});
    }
    ~AttachedTerminal() { detachTerminal(); }
    AttachedTerminal(const AttachedTerminal&) = delete;
    AttachedTerminal& operator=(const AttachedTerminal&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    int status;
    {
        TerminalSession terminal;
        if (!terminal.ready) {
            std::fprintf(stderr, "pontecalc: %s\n", terminal.error.c_str());
            return 1;
        }
        AttachedTerminal attached;
        status = pontecalcMain(arguments);
    }
    // The terminal is given back by now, so the reason stands on the user's own screen.
    if (!runState.startupFailureMessage.empty()) std::fprintf(stderr, "%s\n", runState.startupFailureMessage.c_str());
    return status;
}
