// The program viewer (menu key V): a slot listed as the display texts of its byte codes, with a
// pause after every page of counted lines.
#include <algorithm>

#include "console/console.h"
#include "listing/listing.h"
#include "shell/shell.h"

namespace {

// What one stored value shows. Only a hand-edited file brings a value outside the table; it
// shows as its number in brackets.
std::string valueText(int value) {
    if (value < 0 || value >= TOKEN_COUNT) return "[" + std::to_string(value) + "]";
    return std::string(tokenText(value));
}

// Prints one value; says whether it ended a counted line.
bool printValue(int value) {
    std::string text = valueText(value);
    if (text == "cr") {
        printText("", WithLineEnd);
        return true;
    }
    if (text == "END") {
        printText("", WithLineEnd);
        printText("END", WithLineEnd);
        return true;
    }
    if (text == " - Disp -") {
        printText(text, WithLineEnd);
        return true;
    }
    printText(text);
    return false;
}

// The index after the last listed value: the last value of a slot is the sender's checksum and is
// not listed, and nothing past the slot's capacity is read, whatever its length says.
int listedCount(const ProgramSlot& slot) {
    return std::clamp(slot.length - 1, 0, SLOT_CAPACITY);
}

}  // namespace

void listProgram(const ProgramSlot& slot) {
    int lineCount = 0;
    int count = listedCount(slot);
    for (int index = 0; index < count; ++index) {
        if (printValue(slot.values[index])) ++lineCount;
        if (lineCount == PAGE_LINES) {
            waitAnyKey();
            lineCount = 0;
        }
    }
    printText("", WithLineEnd);
}

void viewProgram() {
    tabTo(15);
    printText("Visualizza Programma", WithLineEnd);
    selectSourceSlot();
    if (currentSlot().state != Occupied) return;
    listProgram(currentSlot());
    readLine("Premi <Return> quando sei pronto");
}
