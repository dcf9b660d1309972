// What the terminal backend and the console share: the PC key codes and the hooks through which
// the backend delivers keys, paints and rings.
#pragma once

#include <string>

// Keyboard. An ordinary key is one character (Enter 13, Backspace 8, Escape 27); an extended key
// is two, code 0 and then the PC scan code.
constexpr char ENTER_KEY = 13;
constexpr char BACKSPACE_KEY = 8;
constexpr char ESCAPE_KEY = 27;
constexpr int SCAN_F1 = 59;
constexpr int SCAN_F11 = 133;
constexpr int SCAN_F12 = 134;
constexpr int SCAN_HOME = 71;
constexpr int SCAN_UP = 72;
constexpr int SCAN_PAGE_UP = 73;
constexpr int SCAN_LEFT = 75;
constexpr int SCAN_RIGHT = 77;
constexpr int SCAN_END = 79;
constexpr int SCAN_DOWN = 80;
constexpr int SCAN_PAGE_DOWN = 81;
constexpr int SCAN_INSERT = 82;
constexpr int SCAN_DELETE = 83;

std::string extendedKey(int scanCode);

// The terminal backend's side of the console.
struct TerminalHooks {
    int inputFd;
    void (*readKeys)(
        void (*deliver)(std::string key));  // every key that can be read without waiting
    void (*present)();
    void (*ringBell)();
    // How long the waits may block before a key already begun (a lone Escape) must be decided;
    // -1 when none is.
    int (*keyWaitMs)();
};
void attachTerminal(const TerminalHooks& hooks);
void detachTerminal();

// Ending the run from outside: a signal handler stores its number here, and the next wait ends
// the program through the one normal way out.
void requestTermination(int signalNumber);
