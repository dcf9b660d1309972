// The PC key codes that every terminal backend delivers and the console hands out. An ordinary key
// is one character (Enter 13, Backspace 8, Escape 27); an extended key is two, code 0 and then the
// PC scan code.
#pragma once

#include <string>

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

inline std::string extendedKey(int scanCode) {
    return std::string(1, '\0') + static_cast<char>(scanCode);
}
