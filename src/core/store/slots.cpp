// The slot store and the slot prompts.
#include "store/slots.h"

#include "console/console.h"
#include "shell/shell.h"

SlotStore slotStore;
int selectedSlot = 0;
std::string lastAnswer;

ProgramSlot& currentSlot() {
    return slotStore.slots[selectedSlot];
}

void initSlotStore() {
    for (ProgramSlot& slot : slotStore.slots) {
        slot.state = Empty;
        slot.length = 0;
        slot.name.clear();
        for (std::int16_t& value : slot.values)
            value = 0;
    }
}

namespace {

// Asks with the given text until a key 0 to 7 comes; leaves it in selectedSlot.
void askSlotNumber(const char* prompt) {
    for (;;) {
        tabTo(16);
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
        tabTo(17);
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
        tabTo(16);
        printText("Questa slot \x8A vuota premi <Return> per Continuare ");
        readLine("");
        return;
    }
    lastAnswer = "Y";
}

void deleteProgram() {
    tabTo(15);
    printText("Cancella un programma", WithLineEnd);
    selectSourceSlot();
    currentSlot().state = Empty;
    currentSlot().name = " ";
}
