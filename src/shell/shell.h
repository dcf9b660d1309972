// The application shell: start-up, the main menu and its command table, the shared yes/no reader
// and key pause, the exit question, and the failure policy.
#pragma once

#include <string>
#include <string_view>
#include <vector>

extern std::string workingDirectory;
extern bool directoryGuard;
extern std::string menuChoice;

// Runs the whole program with its arguments and returns the exit status: 0 at the normal end, 1
// when start-up fails (startupFailureMessage then says why), 128 + n after signal n.
int pontecalcMain(const std::vector<std::string>& arguments);
extern std::string startupFailureMessage;

void showMainMenu();
void askYesNo();
void waitAnyKey();
void modifyProgram();
void confirmExit();

// A failing file-system or serial-line operation. Inside a command it ends the command: a beep,
// "ERRORE: " and the text at column 16, a key pause, and the menu with every slot as it was.
struct SystemFailure {
    std::string what;  // code page 437 text, e.g. "impossibile aprire PROG.fxp: No such file"
};

// The failure policy: throws SystemFailure unless directoryGuard is set, when the failed
// operation is skipped and the caller goes on.
void handleFailure(std::string_view what);
// The same, with the reason of the last failed system call (errno) after a colon.
void handleSystemError(std::string_view what);
// The reason of an errno value as screen text.
std::string systemReason(int errorNumber);
