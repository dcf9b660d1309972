// The serial line to the calculator, its control bytes and the 40-byte transfer header.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/failure.h"
#include "platform/serial_line.h"

constexpr std::uint8_t LINK_START = 0x16;
constexpr std::uint8_t LINK_READY = 0x13;
constexpr std::uint8_t LINK_ACK = 0x06;
constexpr std::uint8_t LINK_NAK = 0x15;
constexpr std::uint8_t LINK_CHECKSUM_ERROR = 0x2B;
constexpr std::uint8_t LINK_MEMORY_FULL = 0x21;
// The calculator will not take the header or the block (a header type it does not know, an
// empty program): it takes nothing more of this transfer.
constexpr std::uint8_t LINK_REFUSED = 0x24;

constexpr std::uint8_t HEADER_MARK = 58;
constexpr std::uint8_t HEADER_SUM = 58;
constexpr int HEADER_SIZE = 40;

using TransferHeader = std::array<std::uint8_t, HEADER_SIZE>;

TransferHeader buildHeader(int slotNumber, int length);
bool headerChecksumOk(const TransferHeader& header);
int blockLength(const TransferHeader& header);

// A program block in the standard form begins with ':' and its bytes, the check byte last, add up
// to 58 modulo 256, as the header's do. A block of another form has no known check and is taken
// as it is; an empty block is of another form.
enum class BlockCheck { OtherForm, Good, Corrupted };
BlockCheck checkProgramBlock(std::span<const std::int16_t> block);
// The sum of a block's values modulo 256 (0-255), values that are no byte taken modulo 256 too.
int blockSum(std::span<const std::int16_t> block);

// The device of the second serial port, or the one PONTECALC_PORT names.
std::string linkDevicePath();

// Opens the line (9600 baud, 8 data bits, no parity, 2 stop bits, raw); its waits watch the
// break-off source until it is closed. The device is `chosenDevice` when not empty (a command
// line's choice), else linkDevicePath(). A port that cannot be opened goes to the failure policy
// with the device and the reason.
void openLinkPort(const BreakOffSource& breakOff, const std::string& chosenDevice = "");
// Closes the line if it is open; safe to call again. Drain waits until the last bytes have left;
// Discard drops them, and so does every close of a line that failed or was broken off.
void closeLinkPort(CloseMode mode);
bool linkPortOpen();

// Wait for the next byte from the calculator, blocking on the line and the break-off source
// together. A break-off asked for meanwhile throws LinkInterrupted; while bytes stream in, the
// source is looked at a few times a second. A hang-up or a read error goes to the failure policy.
int readLinkByte();
int readReply();
// Waits up to timeoutMs (watching the break-off source like readLinkByte) and says whether a byte
// from the calculator is waiting; takes none.
bool linkByteWaiting(int timeoutMs);
void writeLinkByte(std::uint8_t byte);

// Bytes written that the port has not put on the wire yet. A serial port's driver takes a whole
// program at once and sends it on at the line rate; a pseudo-terminal keeps nothing back.
int linkOutputQueued();
// Waits up to timeoutMs while the port sends, watching the break-off source: a break-off throws
// LinkInterrupted, a hang-up is a failure.
void waitWhileLinkSends(int timeoutMs);

// Closes the line on every way out of a transfer command. The normal ends close it themselves
// (draining), so what is left for the guard is a way out by exception: it discards.
struct LinkPortGuard {
    LinkPortGuard() = default;
    ~LinkPortGuard() { closeLinkPort(CloseMode::Discard); }
    LinkPortGuard(const LinkPortGuard&) = delete;
    LinkPortGuard& operator=(const LinkPortGuard&) = delete;
};
