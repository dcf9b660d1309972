// The command V through the whole program: a program file loaded with C, then listed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "support/scenario.h"

namespace {

const std::string CLOSING = "Premi <Return> quando sei pronto";
const std::string PAUSE = "Premi <Return> per Continuare";

// A program file holding these program bytes: their count, the bytes, and the value behind them.
std::string programFile(const std::vector<int>& bytes) {
    std::string text = " " + std::to_string(bytes.size()) + " \r\n";
    for (int value : bytes) {
        text += (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " \r\n";
    }
    return text + " 0 \r\n";
}

TEST(ViewScenario, ListsALoadedProgramBelowTheMenuAndLeavesItForTheMenu) {
    TempDir dir;
    // The last program byte is the sender's checksum: a 'Z' never listed.
    writeFileBytes(dir.file("GIRO.fxp"),
                   programFile({'A', 92, 139, 13, 300, 185, 'B', 12, 255, 'Z'}));
    EXPECT_EQ(runProgram({dir.path}, "C2GIRO" + ENTER + "v2"), EXIT_INPUT_CLOSED);
    int title = findRow("Visualizza Programma");
    ASSERT_GT(title, 0);
    EXPECT_EQ(findColumn(title, "Visualizza Programma"), 15);
    EXPECT_EQ(rowText(title + 1), "               Da quale memory slot 0 - 7  :  2");
    EXPECT_EQ(rowText(title + 2), "A\x9D\xFD");
    EXPECT_EQ(rowText(title + 3),
              "[300]\xF6"
              "B - Disp -");
    EXPECT_EQ(rowText(title + 4), "");
    EXPECT_EQ(rowText(title + 5), "END");
    EXPECT_EQ(rowText(title + 6), "");
    EXPECT_EQ(rowText(title + 7), CLOSING);
    EXPECT_EQ(findRow("Z"), 0);

    // Enter at the closing prompt brings the menu back with the slot as it was.
    runProgram({dir.path}, "C2GIRO" + ENTER + "V2" + ENTER);
    EXPECT_EQ(findRow("Visualizza Programma"), 0);
    EXPECT_EQ(findColumn(10, "2 : GIRO"), 40);
}

TEST(ViewScenario, ALongProgramPausesForAKeyAfterEachPage) {
    TempDir dir;
    std::vector<int> bytes;
    for (int line = 1; line <= 30; ++line) {
        bytes.insert(bytes.end(), {'L', 13});
    }
    bytes.push_back('Z');
    writeFileBytes(dir.file("LUNGO.fxp"), programFile(bytes));

    runProgram({dir.path}, "C0LUNGO" + ENTER + "V0");
    EXPECT_EQ(rowText(25), "");
    EXPECT_EQ(rowText(24), PAUSE);
    EXPECT_EQ(rowText(23), "L");
    EXPECT_EQ(findRow(CLOSING), 0);

    runProgram({dir.path}, "C0LUNGO" + ENTER + "V0" + " ");
    EXPECT_EQ(rowText(15), PAUSE);
    for (int row = 16; row <= 23; ++row) {
        EXPECT_EQ(rowText(row), "L") << "row " << row;
    }
    EXPECT_EQ(rowText(24), "");
    EXPECT_EQ(rowText(25), CLOSING);
}

}  // namespace
