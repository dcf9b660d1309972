// The R command: a program that the calculator sends goes into a slot under a typed name.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "console/console.h"
#include "core/link/exchange.h"
#include "core/store/slots.h"
#include "ui/dialogue.h"
#include "ui/progress.h"
#include "ui/transfer.h"

namespace {

constexpr std::size_t NAME_LIMIT = 8;

using ProgramBlock = std::array<std::int16_t, SLOT_CAPACITY>;

// A slot holds SLOT_CAPACITY values while a header can announce up to 65535 bytes: a longer
// program is refused before a byte of it is read, and the calculator told so.
void refuseLongProgram(int length) {
    writeLinkByte(LINK_CHECKSUM_ERROR);
    showNotice(DETAIL_COLUMN, "Programma troppo lungo: " + std::to_string(length) +
                                  " byte (massimo " + std::to_string(SLOT_CAPACITY) + ")");
}

// The block is collected apart from the slot, so a transfer that breaks off or fails leaves the
// slot as it was. Its last byte is the calculator's own check byte, kept as it came.
void readProgramBlock(ProgramBlock& block, int length) {
    ProgressLine progress(length);
    readBlock(block.data(), length, progress.pacer);
}

// Values beyond the new length keep what the slot held before.
void storeBlock(const ProgramBlock& block, int length) {
    ProgramSlot& slot = currentSlot();
    slot.length = length;
    std::copy(block.begin(), block.begin() + length, slot.values);
    slot.state = Occupied;
}

std::string askProgramName() {
    for (;;) {
        printText("", WithLineEnd);
        tabTo(MESSAGE_COLUMN);
        printText("Transmissione finita        ", WithLineEnd);
        tabTo(MESSAGE_COLUMN);
        printText("Chiama file ");
        std::string name = readLine("");
        if (name.size() <= NAME_LIMIT) return name;
    }
}

// Every way out but a break-off or a failure ends with the line closed normally, by the caller.
void receiveOverLine() {
    waitForStart();
    writeLinkByte(LINK_READY);
    tabTo(MESSAGE_COLUMN);
    printText("Ricezione Header File ");
    TransferHeader header = readHeader();
    if (!headerChecksumOk(header)) {
        checksumError();
        return;
    }
    printText(".....Controllato", WithLineEnd);
    int length = blockLength(header);
    if (length > SLOT_CAPACITY) {
        refuseLongProgram(length);
        return;
    }
    writeLinkByte(LINK_ACK);
    tabTo(MESSAGE_COLUMN);
    printText("Ricezione programma", WithLineEnd);
    ProgramBlock block{};
    readProgramBlock(block, length);
    // A standard block that does not add up was damaged on the way: refused, and not stored.
    if (checkProgramBlock(std::span(block.data(), static_cast<std::size_t>(length))) ==
        BlockCheck::Corrupted) {
        checksumError();
        return;
    }
    writeLinkByte(LINK_ACK);
    storeBlock(block, length);
    discardTypeAhead();  // keys typed while the calculator was awaited give no name
    currentSlot().name = askProgramName();
}

}  // namespace

void checksumError() {
    writeLinkByte(LINK_CHECKSUM_ERROR);
    showNotice(DETAIL_COLUMN, "ERRORE CHECKSUM!!");
}

void receiveProgram() {
    tabTo(TITLE_COLUMN);
    printText("Ricevo un programma dalla Fx", WithLineEnd);
    selectDestinationSlot();
    if (lastAnswer == "N") return;
    tabTo(MESSAGE_COLUMN);
    printText("Attendere......", WithLineEnd);
    LinkPortGuard line;
    openLinkPort(keyboardBreakOff());
    try {
        receiveOverLine();
        closeLinkPort(CloseMode::Drain);
    } catch (const LinkInterrupted&) {
        reportInterruption();
    }
}
