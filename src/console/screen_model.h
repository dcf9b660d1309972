// The screen as data: 80x25 cells of a code page 437 byte and a colour pair, and the cursor.
#pragma once

#include <cstdint>

#include "platform/terminal.h"

constexpr int SCREEN_ROWS = 25;
constexpr int SCREEN_COLUMNS = 80;
constexpr int READ_LINE_LIMIT = 255;

// A code page 437 byte, a foreground 0-15 and a background 0-7: what the terminal paints.
using ScreenCell = TerminalCell;

struct ConsoleScreen {
    ScreenCell cells[SCREEN_ROWS][SCREEN_COLUMNS];
    int cursorRow;     // 1-25
    int cursorColumn;  // 1-81; 81 means the row is full and the next glyph wraps
    int foreground;
    int background;
    int bellCount;  // how often the bell rang; tests read it
};

extern ConsoleScreen consoleScreen;
