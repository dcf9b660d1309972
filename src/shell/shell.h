// The application shell: start-up, the main menu and its command table, the exit question, and
// the failure policy: a failed command leaves every slot as it was.
#pragma once

#include <string>
#include <string_view>
#include <vector>

extern std::string workingDirectory;
extern std::string menuChoice;

// Runs the whole program with its arguments and returns the exit status: 0 at the normal end, 1
// when start-up fails (startupFailureMessage then says why), 128 + n after signal n.
int pontecalcMain(const std::vector<std::string>& arguments);
extern std::string startupFailureMessage;

void showMainMenu();
void modifyProgram();
void confirmExit();
