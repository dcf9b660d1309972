// The token table: the display text of each calculator byte code, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "core/listing/listing.h"

namespace {

struct TokenCase {
    int code;
    std::string bytes;  // code page 437
};

const TokenCase TOKEN_CASES[] = {
    // Printable codes are their own character, but the backslash is the yen sign.
    {32, " "},
    {65, "A"},
    {126, "~"},
    {92, "\x9D"},
    {157, "Integral("},
    // The first and last names of each run of the list.
    {0, "@"},
    {1, "femto"},
    {31, "F"},
    {127, "@"},
    {128, "Pol("},
    {255, "END"},
    // Shared names.
    {64, "@"},
    {246, "@"},
    {250, "@"},
    {141, "Integral("},
    {173, "Integral("},
    {189, "Integral("},
    {144, "Pol("},
    {160, "Rec("},
    {176, "Rec("},
    {26, "A"},
    {200, "A"},
    {201, "B"},
    {152, "C"},
    {202, "r"},
    {205, "r"},
    {211, "Rnd"},
    {219, "Rnd"},
    // Every substitution, each on the one code whose name it matches.
    {139, "\xFD"},
    {134, "\xFB"},
    {150, "\xFE\xFB"},
    {159, "\xE4x"},
    {143, "\xE4x\xFD"},
    {207, "\xE4y"},
    {191, "\xE4y\xFD"},
    {185, "\xF6"},
    {206, "\xE9"},
    {208, "\xE3"},
    {16, "\xF3"},
    {18, "\xF2"},
    {19, "\xAF"},
    {156, "\xF8"},
    // Names that only contain a rule's name stay as they are.
    {223, "Sigma xy"},
    {242, "Graph Y>="},
    {243, "Graph Y <="},
    {155, "-1"},
    // Leading spaces belong to the names without a rule.
    {169, " x (times)"},
    {170, " or"},
    {186, " and"},
    {154, " xor"},
    // The line ends of the listing.
    {13, "cr"},
    {12, " - Disp -"},
    {239, "Graph Integral"},
    {245, "Graph (X,Y)="},
};

class TokenTableTest : public ::testing::Test {
  protected:
    void SetUp() override { buildTokenTable(); }
};

TEST_F(TokenTableTest, EntriesHoldTheirDisplayBytes) {
    for (const TokenCase& c : TOKEN_CASES) {
        EXPECT_EQ(tokenText(c.code), c.bytes) << "code " << c.code;
    }
}

TEST_F(TokenTableTest, EveryEntryIsOneToFourteenPrintableBytes) {
    std::size_t longest = 0;
    int longestCode = -1;
    for (int code = 0; code < TOKEN_COUNT; ++code) {
        std::string_view entry = tokenText(code);
        ASSERT_FALSE(entry.empty()) << "code " << code;
        for (char byte : entry) {
            EXPECT_GE(static_cast<unsigned char>(byte), 32) << "code " << code;
            EXPECT_NE(static_cast<unsigned char>(byte), 127) << "code " << code;
        }
        if (entry.size() > longest) {
            longest = entry.size();
            longestCode = code;
        }
    }
    EXPECT_EQ(longest, 14u);
    EXPECT_EQ(longestCode, 239);
}

// Each code outside 32-126 takes the next name in order, so the last name lands on code 255
// only when none is skipped, taken twice or missing.
TEST_F(TokenTableTest, TakesEveryNameOnceInCodeOrder) {
    int nextName = 0;
    for (int code = 0; code < TOKEN_COUNT; ++code) {
        if (code > 31 && code < 127) continue;
        ASSERT_LT(nextName, TOKEN_NAME_COUNT) << "code " << code;
        std::string_view name = TOKEN_NAMES[nextName++];
        std::string_view entry = tokenText(code);
        bool substituted = false;
        for (int rule = 0; rule < TOKEN_SUBSTITUTION_COUNT; ++rule) {
            if (TOKEN_SUBSTITUTIONS[rule].name == name) {
                substituted = true;
                EXPECT_EQ(entry, TOKEN_SUBSTITUTIONS[rule].displayText) << "code " << code;
            }
        }
        if (!substituted) {
            EXPECT_EQ(entry, name) << "code " << code;
        }
    }
    EXPECT_EQ(nextName, TOKEN_NAME_COUNT);
    EXPECT_EQ(TOKEN_NAMES[TOKEN_NAME_COUNT - 1], "END");
}

TEST_F(TokenTableTest, LineEndTextsBelongToTheirCodesOnly) {
    for (int code = 0; code < TOKEN_COUNT; ++code) {
        std::string_view entry = tokenText(code);
        EXPECT_EQ(entry == "cr", code == 13) << "code " << code;
        EXPECT_EQ(entry == " - Disp -", code == 12) << "code " << code;
        EXPECT_EQ(entry == "END", code == 255) << "code " << code;
    }
}

// Every run of the program builds the table again; a second build must not shift or stack
// substitutions.
TEST_F(TokenTableTest, RebuildingGivesTheSameTable) {
    TokenTable first = tokenTable;
    buildTokenTable();
    for (int code = 0; code < TOKEN_COUNT; ++code) {
        EXPECT_EQ(tokenTable.entries[code], first.entries[code]) << "code " << code;
    }
}

TEST_F(TokenTableTest, CodesOutsideTheTableHaveNoEntry) {
    for (int code : {-1, 256, 300, -32768, 32767})
        EXPECT_TRUE(tokenText(code).empty()) << code;
}

}  // namespace
