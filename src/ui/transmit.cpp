// The T command: the program of a slot goes to the calculator, with every answer of the
// calculator handled on the way.
#include <cstdint>
#include <string>

#include "console/console.h"
#include "core/link/exchange.h"
#include "core/store/slots.h"
#include "ui/dialogue.h"
#include "ui/progress.h"
#include "ui/transfer.h"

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
    closeLinkPort(CloseMode::Drain);
    showNotice(MESSAGE_COLUMN, "Valore non trasmissibile all'indice " + std::to_string(index) +
                                   ": " + std::to_string(currentSlot().values[index]));
}

void sendProgramBlock(const ProgramSlot& slot) {
    ProgressLine progress(slot.length);
    sendBlock(slot.values, slot.length, progress.pacer);
}

// The calculator's answer was not the one that goes on: the notice, and the line closed.
void endWithChecksumError(const char* text) {
    showNotice(MESSAGE_COLUMN, text);
    closeLinkPort(CloseMode::Drain);
}

// The calculator refused the header or the block and takes nothing more: the line is closed at
// once, then the notice. A calculator that takes only the header type of slot 0 refuses the
// others; the way there is to save the program and load it into slot 0.
void endWithRefusal() {
    closeLinkPort(CloseMode::Drain);
    beep();
    tabTo(DETAIL_COLUMN);
    printText("La Fx ha rifiutato il programma.", WithLineEnd);
    if (selectedSlot != 0) {
        tabTo(DETAIL_COLUMN);
        printText("Forse accetta solo l'header dello slot 0: spostalo con S e C.", WithLineEnd);
    }
    discardTypeAhead();  // a key typed while the calculator was awaited would dismiss it unread
    waitAnyKey();
}

// The calculator's memory is full: the user decides whether to go on. Says whether to.
bool goOnAfterMemoryFull() {
    beep();
    tabTo(MESSAGE_COLUMN);
    printText("Area programmi piena.", WithLineEnd);
    tabTo(DETAIL_COLUMN);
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
    if (sendStartUntilAnswered() != LINK_READY) {
        endWithChecksumError("ERRORE CHECKSUM!!       ");
        return;
    }
    tabTo(MESSAGE_COLUMN);
    printText("Trasmissione Header.....");
    for (std::uint8_t byte : header)
        writeLinkByte(byte);
    int answer = readReply();
    if (answer == LINK_REFUSED) {
        endWithRefusal();
        return;
    }
    if (answer == LINK_CHECKSUM_ERROR) {
        endWithChecksumError("ERRORE CHECKSUM!!       ");
        return;
    }
    printText(".....OK", WithLineEnd);
    if (answer == LINK_MEMORY_FULL && !goOnAfterMemoryFull()) {
        closeLinkPort(CloseMode::Drain);
        return;
    }
    tabTo(MESSAGE_COLUMN);
    printText("Trasmissione programma", WithLineEnd);
    sendProgramBlock(slot);
    answer = readReply();
    if (answer == LINK_REFUSED) {
        endWithRefusal();
        return;
    }
    if (answer != LINK_ACK) {
        endWithChecksumError("ERRORE CHECKSUM!!     ");
        return;
    }
    tabTo(MESSAGE_COLUMN);
    printText("Transmissione finita        ", WithLineEnd);
    tabTo(DETAIL_COLUMN);
    discardTypeAhead();  // keys typed while the calculator was awaited
    waitAnyKey();
    closeLinkPort(CloseMode::Drain);
}

}  // namespace

void transmitProgram() {
    tabTo(TITLE_COLUMN);
    printText("Trasmissione di un programma alla Fx", WithLineEnd);
    selectSourceSlot();
    LinkPortGuard line;
    openLinkPort(keyboardBreakOff());
    const ProgramSlot& slot = currentSlot();
    if (slot.state == Empty) {
        closeLinkPort(CloseMode::Drain);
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
