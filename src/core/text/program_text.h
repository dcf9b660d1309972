// Programs as text: a program block (the values a slot holds) as UTF-8 text that a person can
// read, diff and type, converted back to exactly the same block; the facts about a block's framing
// that a check reports; and the listing of a block as the viewer draws it, without pages.
//
// The text form, in short (the README gives it whole):
// - Each value is written as its listing name, the calculator's symbols as Unicode; value 13 ends
//   a line; value 12 (" - Disp -") is written and ends the line too. Every line ends with "\n";
//   the text's own last line end is no value.
// - "{N}" is the value N (-32768 to 32767). Export writes it only where the name would read back
//   differently: a name several codes share, a one-letter name that equals a plain letter, plain
//   characters that would read as a longer name ("sin"), '{' itself, a space at a line's end,
//   values that are no byte.
// - A standard block (':', the program, the check byte) is written without ':', the check byte and
//   a final END: import puts them back. A first line "{no END}" marks a standard block whose
//   program does not end with END; "{block}" marks any other block, written value by value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/link/link_port.h"
#include "core/store/slots.h"

using ProgramValues = std::vector<std::int16_t>;

constexpr int BLOCK_START_CODE = HEADER_MARK;  // ':' begins a standard block
constexpr int BLOCK_SUM = HEADER_SUM;  // what all bytes of a standard block add up to, modulo 256
constexpr int END_CODE = 255;
constexpr int LINE_BREAK_CODE = 13;
constexpr int DISPLAY_CODE = 12;
constexpr int BLOCK_CAPACITY = SLOT_CAPACITY;  // values a slot holds

constexpr std::string_view NO_END_MARKER = "{no END}";
constexpr std::string_view BLOCK_MARKER = "{block}";

enum class BlockForm {
    Standard,            // ':', program bytes ending with END, the check byte
    StandardWithoutEnd,  // ':', program bytes not ending with END, the check byte
    Other,               // anything else: kept value by value
};

// What a check reports of a block.
struct BlockFacts {
    BlockForm form = BlockForm::Other;
    int length = 0;
    int valuesOutOfByteRange = 0;  // values outside 0-255
    bool framed = false;           // begins with ':' and holds at least the check byte
    bool checkByteRight = false;   // framed, all bytes, and the sum is right
    int sum = 0;                   // of all values modulo 256, when they are all bytes
};

BlockFacts blockFacts(std::span<const std::int16_t> block);

// The check byte that brings the sum of `bytes` and itself to 58 modulo 256.
int blockCheckByte(std::span<const std::int16_t> bytes);

// The text form of a block of 0 to 4096 values.
std::string programToText(std::span<const std::int16_t> block);

struct TextProblem {
    int line = 0;    // from 1
    int column = 0;  // in characters, from 1
    std::string message;
};

struct TextReading {
    bool valid = false;
    ProgramValues block;  // only when valid
    TextProblem problem;  // the first one, when not valid
};

// Reads a text back to its block. Besides the export's own form it takes CR LF line ends, a
// missing final line end, a byte order mark, the ASCII names of the token table for the symbols
// ("x2", "pi", "Sigma x", ">=", "^-1" ...) and a backslash for the yen sign.
TextReading textToProgram(std::string_view text);

// The listing of a block as the viewer draws it (the last value, the check byte, is not listed),
// as UTF-8 with "\n" line ends and no pauses.
std::string programListing(std::span<const std::int16_t> block);
