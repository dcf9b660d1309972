// The text console: an 80x25 screen of code page 437 cells with colours and a cursor, the keyboard
// as PC key codes, line input and the beep. This layer is pure data and poll(); the terminal
// backend (terminal.h) only copies the screen to the real terminal and feeds it keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/backend.h"
#include "console/screen_model.h"

enum LineEnd { NoLineEnd, WithLineEnd };

// Back to the state of a console at power-on: light grey on black, blank, cursor home.
void resetConsole();

void clearScreen();
void setColors(int foreground, int background);
void moveCursor(int row, int column);
void printText(std::string_view text, LineEnd end = NoLineEnd);
void printNumber(long number, LineEnd end = NoLineEnd);
void tabTo(int column);
void beep();

// The number field form: sign position, digits, one trailing blank (7 gives " 7 ").
std::string numberField(long number);

// What the tests read: one row as its 80 code page 437 bytes, and single cells.
std::string screenRow(int row);
const ScreenCell& screenCell(int row, int column);

// Returns at once: "" when no key is waiting, else the next key.
std::string pollKey();

// Blocks in poll() until a key comes, and returns it.
std::string waitForKey();

// Prints the prompt, echoes what is typed (Backspace removes the last character), ends on Enter and
// returns the text without the line end; the cursor then stands at column 1 of the next row.
std::string readLine(std::string_view prompt);

struct InputWait {
    bool keyReady;       // a key is waiting (pollKey returns it)
    short deviceEvents;  // poll() revents of the device; 0 when it did not wake the wait
};

// Blocks in poll() until a key or an event of the device comes, or timeoutMs passes (-1: never).
InputWait waitForKeyOrDevice(int deviceFd, short events, int timeoutMs);

// Takes the first waiting Escape out of the keys typed so far and says whether there was one;
// every other key stays queued, in order.
bool takeEscapeKey();

// Paints the screen on the terminal now. Waits do this by themselves before they block.
void presentScreen();

// Where keys come from when no terminal is attached: a descriptor that delivers keys in PC form
// (a byte, or 0 and a scan code). The tests drive the whole program this way.
void attachScriptKeyboard(int fd);

constexpr int EXIT_INPUT_CLOSED = 3;

// Thrown by a wait when the run must end: a termination signal arrived, or the keyboard is gone.
struct ProgramTermination {
    int status;
};
