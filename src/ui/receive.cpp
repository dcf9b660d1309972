// The R command: a program that the calculator sends goes into a slot under a typed name.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "link/link_port.h"
#include "link/progress.h"
#include "link/transfer.h"
#include "shell/shell.h"
#include "store/slots.h"

namespace {

constexpr std::size_t NAME_LIMIT = 8;

using ProgramBlock = std::array<std::int16_t, SLOT_CAPACITY>;

// The calculator may send anything before its start byte; all of it is skipped.
void waitForStart() {
    while (readLinkByte() != LINK_START) {
    }
}

TransferHeader readHeader() {
    TransferHeader header{};
    for (std::uint8_t& byte : header)
        byte = static_cast<std::uint8_t>(readLinkByte());
    return header;
}

// A slot holds SLOT_CAPACITY values while a header can announce up to 65535 bytes: a longer
// program is refused before a byte of it is read, and the calculator told so.
void refuseLongProgram(int length) {
    writeLinkByte(LINK_CHECKSUM_ERROR);
    beep();
    tabTo(17);
    printText("Programma troppo lungo: " + std::to_string(length) + " byte (massimo " +
                  std::to_string(SLOT_CAPACITY) + ")",
              WithLineEnd);
    waitAnyKey();
}

// The block is collected apart from the slot, so a transfer that breaks off or fails leaves the
// slot as it was. Its last byte is the calculator's own check byte, kept as it came: its rule is
// not known, and a guessed test would refuse good programs.
void readBlock(ProgramBlock& block, int length) {
    ProgressLine progress(length);
    for (int i = 0; i < length; ++i) {
        progress.show(i);
        block[i] = static_cast<std::int16_t>(readLinkByte());
    }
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
        tabTo(16);
        printText("Transmissione finita        ", WithLineEnd);
        tabTo(16);
        printText("Chiama file ");
        std::string name = readLine("");
        if (name.size() <= NAME_LIMIT) return name;
    }
}

void receiveOverLine() {
    waitForStart();
    writeLinkByte(LINK_READY);
    tabTo(16);
    printText("Ricezione Header File ");
    TransferHeader header = readHeader();
    if (!headerChecksumOk(header)) {
        checksumError();
        closeLinkPort();
        return;
    }
    printText(".....Controllato", WithLineEnd);
    int length = blockLength(header);
    if (length > SLOT_CAPACITY) {
        refuseLongProgram(length);
        closeLinkPort();
        return;
    }
    writeLinkByte(LINK_ACK);
    tabTo(16);
    printText("Ricezione programma", WithLineEnd);
    ProgramBlock block{};
    readBlock(block, length);
    writeLinkByte(LINK_ACK);
    storeBlock(block, length);
    currentSlot().name = askProgramName();
    closeLinkPort();
}

}  // namespace

void checksumError() {
    writeLinkByte(LINK_CHECKSUM_ERROR);
    beep();
    tabTo(17);
    printText("ERRORE CHECKSUM!!", WithLineEnd);
    waitAnyKey();
}

void receiveProgram() {
    tabTo(15);
    printText("Ricevo un programma dalla Fx", WithLineEnd);
    selectDestinationSlot();
    if (lastAnswer == "N") return;
    tabTo(16);
    printText("Attendere......", WithLineEnd);
    LinkPortGuard line;
    openLinkPort();
    try {
        receiveOverLine();
    } catch (const LinkInterrupted&) {
        reportInterruption();
    }
}
