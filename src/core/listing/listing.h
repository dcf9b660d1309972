// The program listing: the display text of every calculator byte code, and the paged viewer.
#pragma once

#include <string>
#include <string_view>

#include "store/slots.h"

constexpr int TOKEN_COUNT = 256;
constexpr int TOKEN_NAME_COUNT = 161;
constexpr int TOKEN_SUBSTITUTION_COUNT = 14;

// The display text of each byte code 0-255, in code page 437; filled once at start-up.
struct TokenTable {
    std::string entries[TOKEN_COUNT];
};
extern TokenTable tokenTable;

// The names of the codes 0-31 and then 127-255, in code order.
extern const std::string_view TOKEN_NAMES[];

// A name that the screen shows as a calculator symbol instead.
struct TokenSubstitution {
    std::string_view name;
    std::string_view displayText;
};
extern const TokenSubstitution TOKEN_SUBSTITUTIONS[];

void buildTokenTable();
// The entry of a code 0-255; an empty text for any other number.
std::string_view tokenText(int code);

// Counted lines between two pauses of the listing.
constexpr int PAGE_LINES = 22;

void viewProgram();
// The listing of one slot, with its pauses and the final line end, but no closing prompt.
void listProgram(const ProgramSlot& slot);
