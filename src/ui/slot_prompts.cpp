// The slot prompts: the receiving and the sending slot, and E, which empties a slot.
#include "console/console.h"
#include "core/store/slots.h"
#include "ui/dialogue.h"

namespace {

// Asks with the given text until a key 0 to 7 comes; leaves it in selectedSlot.
void askSlotNumber(const char* prompt) {
    for (;;) {
        tabTo(MESSAGE_COLUMN);
        printText(prompt);
        printNumber(SLOT_COUNT - 1);
        printText(" : ");
        std::string key = waitForKey();
        int number = static_cast<unsigned char>(key[0]) - '0';
        if (number >= 0 && number < SLOT_COUNT) {
            printNumber(number, WithLineEnd);
            selectedSlot = number;
            return;
        }
    }
}

}  // namespace

void selectDestinationSlot() {
    askSlotNumber("Dentro quale memory slot 0 -");
    lastAnswer = "Y";
    if (currentSlot().state == Occupied) {
        beep();
        tabTo(DETAIL_COLUMN);
        printText("Questo slot \x8A gi\x85 pieno ");
        printText("Sovrascrivi (Y)es/(N)o ");
        askYesNo();
    }
}

void selectSourceSlot() {
    askSlotNumber("Da quale memory slot 0 -");
    if (currentSlot().state == Empty) {
        beep();
        printText("", WithLineEnd);
        lastAnswer = "N";
        tabTo(MESSAGE_COLUMN);
        printText("Questa slot \x8A vuota premi <Return> per Continuare ");
        discardTypeAhead();  // an Enter typed before the notice would dismiss it unread
        readLine("");
        return;
    }
    lastAnswer = "Y";
}

void deleteProgram() {
    tabTo(TITLE_COLUMN);
    printText("Cancella un programma", WithLineEnd);
    discardTypeAhead();  // the slot prompt is the delete's only question
    selectSourceSlot();
    currentSlot().state = Empty;
    currentSlot().name = " ";
}
