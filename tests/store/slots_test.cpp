// The slot prompts and delete, driven through the menu.
#include <gtest/gtest.h>

#include "console/console.h"
#include "store/slots.h"
#include "support/scenario.h"

namespace {

TEST(SlotStore, StartsWithEightEmptySlotsAndEmptyNames) {
    TempDir dir;
    runProgram({dir.path}, "");
    for (const ProgramSlot& slot : slotStore.slots) {
        EXPECT_EQ(slot.state, Empty);
        EXPECT_EQ(slot.length, 0);
        EXPECT_EQ(slot.name, "");
        EXPECT_EQ(slot.values[0], 0);
        EXPECT_EQ(slot.values[SLOT_CAPACITY - 1], 0);
    }
}

TEST(SlotPrompt, RefusedKeysBringThePromptBackOnTheNextLineWithoutEcho) {
    TempDir dir;
    runProgram({dir.path},
               "E"
               "A8" +
                   ENTER + F(3) + "5");
    EXPECT_EQ(rowText(14), "              Cancella un programma");
    const std::string prompt = "               Da quale memory slot 0 - 7  :";
    for (int row = 15; row <= 18; ++row)
        EXPECT_EQ(rowText(row), prompt) << row;
    EXPECT_EQ(rowText(19), prompt + "  5");
    EXPECT_EQ(selectedSlot, 5);
}

TEST(SlotPrompt, AnEmptySourceBeepsAndWaitsForEnter) {
    TempDir dir;
    runProgram({dir.path}, "E2");
    EXPECT_EQ(rowText(15), "               Da quale memory slot 0 - 7  :  2");
    EXPECT_EQ(rowText(16), "");
    EXPECT_EQ(rowText(17), "               Questa slot \x8A vuota premi <Return> per Continuare");
    EXPECT_EQ(consoleScreen.cursorColumn, 66);
    EXPECT_EQ(consoleScreen.bellCount, 1);
    EXPECT_EQ(lastAnswer, "N");
}

TEST(Delete, OfAnEmptySlotGoesThroughTheNoticeAndSetsTheNameToOneSpace) {
    TempDir dir;
    runProgram({dir.path},
               "E6"
               "typed" +
                   ENTER);
    EXPECT_EQ(slotStore.slots[6].name, " ");
    EXPECT_EQ(slotStore.slots[6].state, Empty);
    EXPECT_EQ(rowText(11), "     4 :              5 :              6 :              7 :");
}

}  // namespace
