// The terminal backend: ncursesw paints the screen model as UTF-8 and turns terminal keys into PC
// key codes. One TerminalSession owns the terminal; every way out gives it back as it was.
#pragma once

#include <string>

struct TerminalSession {
    TerminalSession();
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    bool ready = false;
    std::string error;  // why the terminal could not be taken
};
