// The screen model: print position, tabs, wrap, scroll and the number field form.
#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/cp437.h"

namespace {

struct ScreenTest : ::testing::Test {
    void SetUp() override { resetConsole(); }
    std::pair<int, int> cursor() const {
        return {consoleScreen.cursorRow, consoleScreen.cursorColumn};
    }
};

TEST_F(ScreenTest, TabToPrintsBlanksMovesToNextRowWhenPastAndStaysWhenAt) {
    struct Case {
        int startColumn, tab, row, column;
    } cases[] = {
        {1, 15, 1, 15},   // blanks up to the column
        {15, 15, 1, 15},  // exactly there: nothing moves
        {41, 15, 2, 15},  // past it: that column of the next row
        {16, 15, 2, 15},
    };
    for (const Case& c : cases) {
        resetConsole();
        moveCursor(1, c.startColumn);
        printText("");
        tabTo(c.tab);
        EXPECT_EQ(cursor(), std::make_pair(c.row, c.column)) << "from " << c.startColumn;
    }
}

TEST_F(ScreenTest, TabToAfterAFullRowGoesToTheNextRow) {
    printText(std::string(80, 'x'));
    tabTo(5);
    EXPECT_EQ(cursor(), std::make_pair(2, 5));
}

TEST_F(ScreenTest, TextPastColumn80GoesOnAtColumn1OfTheNextRow) {
    moveCursor(3, 78);
    printText("ABCDE");
    EXPECT_EQ(screenRow(3).substr(77), "ABC");
    EXPECT_EQ(screenRow(4).substr(0, 2), "DE");
    EXPECT_EQ(cursor(), std::make_pair(4, 3));
}

TEST_F(ScreenTest, ExactlyEightyCharactersAndALineEndLeaveNoEmptyRow) {
    printText(std::string(80, 'a'), WithLineEnd);
    printText("b");
    EXPECT_EQ(screenRow(2)[0], 'b');
}

TEST_F(ScreenTest, LineEndOnTheBottomRowScrollsUpOneRow) {
    setColors(10, 1);
    clearScreen();
    printText("top", WithLineEnd);
    moveCursor(25, 1);
    printText("bottom", WithLineEnd);
    EXPECT_EQ(screenRow(1).substr(0, 3), std::string(3, ' '));
    EXPECT_EQ(screenRow(24).substr(0, 6), "bottom");
    EXPECT_EQ(screenRow(25), std::string(80, ' '));
    EXPECT_EQ(screenCell(25, 1).background, 1);  // the new row takes the background in force
    EXPECT_EQ(cursor(), std::make_pair(25, 1));
}

TEST_F(ScreenTest, WrapOnTheBottomRowScrolls) {
    moveCursor(25, 80);
    printText("XY");
    EXPECT_EQ(screenRow(24)[79], 'X');
    EXPECT_EQ(screenRow(25)[0], 'Y');
}

TEST_F(ScreenTest, NumberFieldHasASignPositionAndOneTrailingBlank) {
    EXPECT_EQ(numberField(7), " 7 ");
    EXPECT_EQ(numberField(0), " 0 ");
    EXPECT_EQ(numberField(-1), "-1 ");
    EXPECT_EQ(numberField(-32768), "-32768 ");
    EXPECT_EQ(numberField(4096), " 4096 ");
    printNumber(3, WithLineEnd);
    EXPECT_EQ(screenRow(1).substr(0, 4), " 3  ");
    EXPECT_EQ(cursor(), std::make_pair(2, 1));
}

TEST_F(ScreenTest, CellsTakeTheColoursInForceAndControlBytesAreGlyphs) {
    setColors(12, 1);
    printText("\x0D\x0A\x07");
    EXPECT_EQ(screenCell(1, 1).glyph, 0x0D);
    EXPECT_EQ(screenCell(1, 2).glyph, 0x0A);
    EXPECT_EQ(screenCell(1, 3).foreground, 12);
    EXPECT_EQ(screenCell(1, 3).background, 1);
    EXPECT_EQ(cursor(), std::make_pair(1, 4));  // no control byte moved the cursor
}

TEST_F(ScreenTest, ClearScreenFillsWithTheBackgroundAndHomesTheCursor) {
    printText("junk");
    setColors(10, 1);
    clearScreen();
    EXPECT_EQ(screenRow(1), std::string(80, ' '));
    EXPECT_EQ(screenCell(25, 80).background, 1);
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST(Cp437Test, ConvertsToAndFromUtf8) {
    EXPECT_EQ(cp437ToUtf8("gi\x85 \x8A"), "gi\u00E0 \u00E8");
    EXPECT_EQ(utf8ToCp437("gi\u00E0 \u00E8"), "gi\x85 \x8A");
    EXPECT_EQ(utf8ToCp437("\u20AC5"), "?5");  // the euro sign is not in the code page
    EXPECT_EQ(utf8ToCp437("\xFF"), "?");      // broken UTF-8
    EXPECT_EQ(cp437ToUnicode(157), U'\u00A5');
    EXPECT_EQ(cp437ToUnicode(13), U'\u266A');
    EXPECT_EQ(unicodeToCp437(U'\u03C0'), 227);
    EXPECT_EQ(unicodeToCp437(U'\u266A'), -1);  // control glyphs are not text
    for (int byte = 128; byte < 256; ++byte) {
        EXPECT_EQ(unicodeToCp437(cp437ToUnicode(static_cast<unsigned char>(byte))), byte);
    }
}

}  // namespace
