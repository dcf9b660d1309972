// The 80x25 screen model: cells, colours, cursor, wrap and scroll.
#include <algorithm>
#include <cstring>

#include "console/console.h"

ConsoleScreen consoleScreen;

namespace {

ScreenCell blankCell() {
    return {' ', static_cast<std::uint8_t>(consoleScreen.foreground),
            static_cast<std::uint8_t>(consoleScreen.background)};
}

void scrollUp() {
    std::memmove(&consoleScreen.cells[0], &consoleScreen.cells[1],
                 sizeof(consoleScreen.cells[0]) * (SCREEN_ROWS - 1));
    std::fill(std::begin(consoleScreen.cells[SCREEN_ROWS - 1]),
              std::end(consoleScreen.cells[SCREEN_ROWS - 1]), blankCell());
}

// Column 1 of the next row; on the bottom row the screen scrolls up instead.
void newLine() {
    consoleScreen.cursorColumn = 1;
    if (consoleScreen.cursorRow == SCREEN_ROWS) {
        scrollUp();
    } else {
        ++consoleScreen.cursorRow;
    }
}

void putGlyph(char byte) {
    if (consoleScreen.cursorColumn > SCREEN_COLUMNS) newLine();
    ScreenCell cell = blankCell();
    cell.glyph = static_cast<std::uint8_t>(byte);
    consoleScreen.cells[consoleScreen.cursorRow - 1][consoleScreen.cursorColumn - 1] = cell;
    ++consoleScreen.cursorColumn;
}

}  // namespace

void resetConsole() {
    consoleScreen.foreground = 7;
    consoleScreen.background = 0;
    consoleScreen.bellCount = 0;
    clearScreen();
}

void clearScreen() {
    for (auto& row : consoleScreen.cells)
        std::fill(std::begin(row), std::end(row), blankCell());
    consoleScreen.cursorRow = 1;
    consoleScreen.cursorColumn = 1;
}

void setColors(int foreground, int background) {
    consoleScreen.foreground = foreground & 15;
    consoleScreen.background = background & 7;
}

void moveCursor(int row, int column) {
    consoleScreen.cursorRow = std::clamp(row, 1, SCREEN_ROWS);
    consoleScreen.cursorColumn = std::clamp(column, 1, SCREEN_COLUMNS);
}

void printText(std::string_view text, LineEnd end) {
    for (char byte : text)
        putGlyph(byte);
    if (end == WithLineEnd) newLine();
}

void printNumber(long number, LineEnd end) {
    printText(numberField(number), end);
}

void tabTo(int column) {
    column = std::clamp(column, 1, SCREEN_COLUMNS);
    if (consoleScreen.cursorColumn > column) newLine();
    while (consoleScreen.cursorColumn < column)
        putGlyph(' ');
}

void writeAt(int row, int column, std::string_view text) {
    ScreenCell cell = blankCell();
    for (char byte : text) {
        if (column > SCREEN_COLUMNS) break;
        cell.glyph = static_cast<std::uint8_t>(byte);
        consoleScreen.cells[row - 1][column - 1] = cell;
        ++column;
    }
}

std::string screenRow(int row) {
    std::string text;
    for (const ScreenCell& cell : consoleScreen.cells[row - 1])
        text += static_cast<char>(cell.glyph);
    return text;
}

const ScreenCell& screenCell(int row, int column) {
    return consoleScreen.cells[row - 1][column - 1];
}
