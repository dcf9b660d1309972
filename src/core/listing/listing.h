// The program listing: the display text of every calculator byte code, and how each stored value
// of a slot stands in the listing.
#pragma once

#include <string>
#include <string_view>

#include "core/store/slots.h"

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
// Builds the table unless it is built already: for code that runs without the menu's start-up.
void ensureTokenTable();
// The entry of a code 0-255; an empty text for any other number.
std::string_view tokenText(int code);

// One stored value in the listing: its text, whether a line break comes before it (END stands on
// a line of its own) and whether one follows (such a value ends a counted line).
struct ListedValue {
    std::string text;
    bool breakBefore = false;
    bool breakAfter = false;
};
ListedValue listedValue(int value);

// The index after the last listed value: the last value of a slot is the sender's checksum and
// is not listed, and nothing past the slot's capacity is read, whatever its length says.
int listedCount(const ProgramSlot& slot);
