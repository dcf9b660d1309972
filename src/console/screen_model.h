// The screen as data: 80x25 cells of a code page 437 byte and a colour pair, and the cursor.
#pragma once

#include <cstdint>

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;
constexpr int READ_LINE_LIMIT = 255;

struct ScreenCell {
    std::uint8_t glyph;       // a code page 437 byte
    std::uint8_t foreground;  // 0-15
    std::uint8_t background;  // 0-7
};

struct ConsoleScreen {
    ScreenCell cells[SCREEN_ROWS][SCREEN_COLUMNS];
    int cursorRow;     // 1-25
    int cursorColumn;  // 1-81; 81 means the row is full and the next glyph wraps
    int foreground;
    int background;
    int bellCount;  // how often the bell rang; tests read it
};

extern ConsoleScreen consoleScreen;
