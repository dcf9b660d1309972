// The T command: the program of a slot goes to the calculator, with every answer of the
// calculator handled on the way.
#include <algorithm>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "link/link_port.h"
#include "link/progress.h"
#include "link/transfer.h"
#include "shell/shell.h"
#include "store/slots.h"

namespace {

// The index of the first value that does not fit in one byte, or -1 when all of them do.
int firstUnsendableValue(const ProgramSlot& slot) {
    for (int i = 0; i < slot.length; ++i) {
        if (slot.values[i] < 0 || slot.values[i] > 255) return i;
    }
    return -1;
}

// Only a hand-edited program file brings such a value; it is refused before a byte goes out.
void refuseUnsendableValue(int index) {
    closeLinkPort();
    beep();
    tabTo(16);
    printText("Valore non trasmissibile all'indice " + std::to_string(index) + ": " +
                  std::to_string(currentSlot().values[index]),
              WithLineEnd);
    waitAnyKey();
}

void showTransmitError(const char* text) {
    beep();
    tabTo(16);
    printText(text, WithLineEnd);
}

// The count follows the bytes that have left the port, not those handed to its driver, which
// takes a whole program at once; so it keeps counting while the driver sends the rest on.
void sendBlock(const ProgramSlot& slot) {
    ProgressLine progress(slot.length);
    for (int i = 0; i < slot.length; ++i) {
        if (progress.due()) progress.show(std::max(0, i - linkOutputQueued()));
        writeLinkByte(static_cast<std::uint8_t>(slot.values[i]));
    }
    for (int queued; (queued = linkOutputQueued()) > 0;) {
        progress.show(slot.length - queued);
        waitWhileLinkSends(PROGRESS_REDRAW_MS);
    }
}

// The calculator's memory is full: the user decides whether to go on. Says whether to.
bool goOnAfterMemoryFull() {
    beep();
    tabTo(16);
    printText("Area programmi piena.", WithLineEnd);
    tabTo(17);
    printText("CONTINUE (Y)es/(N)o ");
    askYesNo();
    if (lastAnswer == "N") {
        writeLinkByte(LINK_NAK);
        return false;
    }
    writeLinkByte(LINK_ACK);
    readReply();  // the calculator's word on going on decides nothing: the block follows
    return true;
}

void transmitOverLine(const ProgramSlot& slot, const TransferHeader& header) {
    writeLinkByte(LINK_START);
    if (readReply() != LINK_READY) {
        showTransmitError("ERRORE CHECKSUM!!       ");
        waitAnyKey();
        closeLinkPort();
        return;
    }
    tabTo(16);
    printText("Trasmissione Header.....");
    for (std::uint8_t byte : header)
        writeLinkByte(byte);
    int answer = readReply();
    if (answer == LINK_CHECKSUM_ERROR) {
        showTransmitError("ERRORE CHECKSUM!!       ");
        waitAnyKey();
        closeLinkPort();
        return;
    }
    printText(".....OK", WithLineEnd);
    if (answer == LINK_MEMORY_FULL && !goOnAfterMemoryFull()) {
        closeLinkPort();
        return;
    }
    tabTo(16);
    printText("Trasmissione programma", WithLineEnd);
    sendBlock(slot);
    if (readReply() == LINK_ACK) {
        tabTo(16);
        printText("Transmissione finita        ", WithLineEnd);
        tabTo(17);
    } else {
        showTransmitError("ERRORE CHECKSUM!!     ");
    }
    waitAnyKey();
    closeLinkPort();
}

}  // namespace

void transmitProgram() {
    tabTo(15);
    printText("Trasmissione di un programma alla Fx", WithLineEnd);
    selectSourceSlot();
    LinkPortGuard line;
    openLinkPort();
    const ProgramSlot& slot = currentSlot();
    if (slot.state == Empty) {
        closeLinkPort();
        return;
    }
    int unsendable = firstUnsendableValue(slot);
    if (unsendable >= 0) {
        refuseUnsendableValue(unsendable);
        return;
    }
    TransferHeader header = buildHeader(selectedSlot, slot.length);
    try {
        transmitOverLine(slot, header);
    } catch (const LinkInterrupted&) {
        reportInterruption();
    }
}
