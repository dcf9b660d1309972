// The R command against a scripted calculator on a pseudo-terminal: the bytes on the line and
// their order, the screen lines at their columns, and the slot afterwards.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "calculator.h"
#include "console/console.h"
#include "core/link/link_port.h"
#include "core/store/slots.h"
#include "platform/signals.h"
#include "support/peer.h"
#include "support/scenario.h"
#include "ui/progress.h"

namespace {

class ReceiveTest : public ::testing::Test {
  protected:
    int run(const std::string& keys, const std::vector<PeerStep>& script) {
        int status = runWithPeer(peer, keys, script, {dir.path});
        for (const std::string& problem : peer.problems)
            ADD_FAILURE() << problem;
        EXPECT_FALSE(linkPortOpen()) << "the line was left open";
        if (peer.master >= 0) {
            EXPECT_EQ(peer.opens, peer.closes) << "the line was left open";
        }
        return status;
    }
    const ProgramSlot& slot(int number) const { return slotStore.slots[number]; }
    std::string slotBytes(int number, int from, int count) const {
        std::string text;
        for (int i = from; i < from + count; ++i)
            text += static_cast<char>(slot(number).values[i]);
        return text;
    }

    TempDir dir;
    CalculatorPeer peer;
};

// Slot 0 holds a 20-byte program named OLD; the receive that follows overwrites it (Y).
const std::string OLD_BLOCK = blockOf(20, 11);
std::vector<PeerStep> fillSlotZero() {
    return goodTransfer(OLD_BLOCK, "OLD");
}
const std::string FILL_KEYS = "R0";
const std::string OVERWRITE_KEYS = "R0Y";

TEST_F(ReceiveTest, SkipsBytesBeforeTheStartAndStoresTheBlockWithItsLastByte) {
    const std::string block = blockOf(258);
    run("R0",
        {waitOpen(), send(bytes({0x00, 0x41}) + START), expect(READY), send(headerFor(258)),
         expect(ACK), send(block + "\x77"), expect(ACK), typeKeys("PROG" + ENTER), waitClose()});

    EXPECT_EQ(peer.seen, READY + ACK + ACK);
    EXPECT_EQ(headerFor(258).substr(4, 2), bytes({1, 2}));
    EXPECT_EQ(slot(0).state, Occupied);
    EXPECT_EQ(slot(0).length, 258);
    EXPECT_EQ(slotBytes(0, 0, 258), block);
    EXPECT_EQ(slot(0).values[258], 0) << "the byte after the block belongs to no program";
    EXPECT_EQ(slot(0).name, "PROG");
    EXPECT_EQ(findColumn(findRow(" 0 : PROG"), " 0 : PROG"), 5) << screenText();
}

// Every good transfer: the same three answers, and the slot takes the new length and bytes while
// the values beyond the new length keep the old program's bytes.
TEST_F(ReceiveTest, GoodTransfersOfEveryLengthIntoAnOccupiedSlot) {
    const int lengths[] = {0, 1, 10, 4096};
    for (int length : lengths) {
        SCOPED_TRACE("length " + std::to_string(length));
        CalculatorPeer fresh;
        const std::string block = blockOf(length, 5);
        int status = runWithPeer(fresh, FILL_KEYS,
                                 fillSlotZero() + std::vector<PeerStep>{typeKeys(OVERWRITE_KEYS)} +
                                     goodTransfer(block, "NEW"),
                                 {dir.path});
        EXPECT_EQ(status, EXIT_INPUT_CLOSED);
        EXPECT_TRUE(fresh.problems.empty()) << fresh.problems.front();
        EXPECT_EQ(fresh.seen, READY + ACK + ACK + READY + ACK + ACK);
        EXPECT_EQ(fresh.opens, 2);
        EXPECT_EQ(fresh.closes, 2);
        EXPECT_EQ(slot(0).state, Occupied);
        EXPECT_EQ(slot(0).length, length);
        EXPECT_EQ(slotBytes(0, 0, length), block);
        if (length < 20) {
            EXPECT_EQ(slotBytes(0, length, 20 - length), OLD_BLOCK.substr(length));
        }
        EXPECT_EQ(slot(0).name, "NEW");
    }
}

TEST_F(ReceiveTest, DialogueLinesStandAtTheirColumns) {
    // The keyboard closes at the name question, so the screen stays as the dialogue left it.
    run("R0", {waitOpen(), send(START), expect(READY), send(headerFor(600)), expect(ACK),
               send(blockOf(600)), expect(ACK)});

    int title = rowWith("Ricevo un programma dalla Fx", 15);
    ASSERT_GT(title, 0) << screenText();
    EXPECT_EQ(rowText(title + 1), at(16, "Dentro quale memory slot 0 - 7  :  0"));
    EXPECT_EQ(rowText(title + 2), at(16, "Attendere......"));
    EXPECT_EQ(rowText(title + 3), at(16, "Ricezione Header File .....Controllato"));
    EXPECT_EQ(rowText(title + 4), at(16, "Ricezione programma"));
    EXPECT_EQ(rowText(title + 5), "") << "the progress line is blanked again";
    EXPECT_EQ(rowText(title + 6), at(16, "Transmissione finita"));
    EXPECT_EQ(rowText(title + 7), at(16, "Chiama file"));
    EXPECT_EQ(consoleScreen.cursorRow, title + 7);
    EXPECT_EQ(consoleScreen.cursorColumn, 28);
    EXPECT_EQ(consoleScreen.bellCount, 0);
    // Everything but the name came in: the slot holds the program already.
    EXPECT_EQ(slot(0).length, 600);
}

struct NameCase {
    const char* typed;
    const char* name;
};

TEST_F(ReceiveTest, NamesOfUpToEightCharactersAreTakenLongerOnesAskedAgain) {
    const NameCase cases[] = {
        {"ABCDEFGH\r", "ABCDEFGH"},
        {"\r", ""},
        {"ABCDEFGHI\rSHORT\r", "SHORT"},
        {"NINE CHAR\rTEN  CHARS\r12345678\r", "12345678"},
    };
    for (const NameCase& test : cases) {
        SCOPED_TRACE(test.typed);
        CalculatorPeer fresh;
        runWithPeer(fresh, FILL_KEYS, goodTransferTyping(blockOf(3), test.typed), {dir.path});
        EXPECT_TRUE(fresh.problems.empty());
        EXPECT_EQ(slot(0).name, test.name);
        EXPECT_EQ(slot(0).state, Occupied);
    }
}

TEST_F(ReceiveTest, TooLongANameAsksAgainFromTheEmptyLine) {
    run("R0", {waitOpen(), send(START), expect(READY), send(headerFor(3)), expect(ACK),
               send(blockOf(3)), expect(ACK), typeKeys("ABCDEFGHI" + ENTER)});

    int first = rowWith("Chiama file ABCDEFGHI", 16);
    ASSERT_GT(first, 0) << screenText();
    EXPECT_EQ(rowText(first + 1), "");
    EXPECT_EQ(rowText(first + 2), at(16, "Transmissione finita"));
    EXPECT_EQ(rowText(first + 3), at(16, "Chiama file"));
    EXPECT_EQ(slot(0).name, "") << "the refused name is not taken";
}

TEST_F(ReceiveTest, RefusedOverwriteOpensNothingAndLeavesTheSlot) {
    run(FILL_KEYS, fillSlotZero() + std::vector<PeerStep>{typeKeys("R0N")});

    EXPECT_EQ(peer.opens, 1) << "only the first receive opened the line";
    EXPECT_EQ(peer.seen, READY + ACK + ACK);
    EXPECT_EQ(slot(0).name, "OLD");
    EXPECT_EQ(slotBytes(0, 0, 20), OLD_BLOCK);
    // Back at the menu at once: no key pause held the program in the dialogue.
    EXPECT_GT(findRow("Seleziona:"), 0) << screenText();
}

// A header the dialogue will not take: the calculator hears 0x2B and nothing more, the block is
// not read, and the slot keeps its program and name though the user agreed to overwrite it.
struct RefusedHeaderCase {
    const char* what;
    std::string header;
    std::string message;
};

TEST_F(ReceiveTest, RefusedHeadersLeaveTheSlotAsItWas) {
    std::string badSum = headerFor(10);
    badSum[39] = static_cast<char>(badSum[39] + 1);
    const RefusedHeaderCase cases[] = {
        {"checksum off by one", badSum, "ERRORE CHECKSUM!!"},
        {"one byte over a slot", headerFor(SLOT_CAPACITY + 1),
         "Programma troppo lungo: 4097 byte (massimo 4096)"},
        {"the longest header", headerFor(65535),
         "Programma troppo lungo: 65535 byte (massimo 4096)"},
    };
    for (const RefusedHeaderCase& test : cases) {
        SCOPED_TRACE(test.what);
        CalculatorPeer fresh;
        runWithPeer(
            fresh, FILL_KEYS,
            fillSlotZero() + std::vector<PeerStep>{typeKeys(OVERWRITE_KEYS), waitOpen(),
                                                   send(START), expect(READY), send(test.header),
                                                   expect(CHECKSUM_ERROR), send(blockOf(10))},
            {dir.path});
        EXPECT_TRUE(fresh.problems.empty());
        EXPECT_EQ(fresh.seen, READY + ACK + ACK + READY + CHECKSUM_ERROR);
        EXPECT_EQ(fresh.opens, 2);
        EXPECT_EQ(fresh.closes, 2);
        EXPECT_EQ(slot(0).length, 20);
        EXPECT_EQ(slotBytes(0, 0, 20), OLD_BLOCK);
        EXPECT_EQ(slot(0).name, "OLD");
        EXPECT_EQ(consoleScreen.bellCount, 2) << "the overwrite question and the error";

        int message = rowWith(test.message, 17);
        ASSERT_GT(message, 0) << screenText();
        EXPECT_EQ(findColumn(message - 1, "Ricezione Header File "), 16);
        EXPECT_EQ(rowText(message + 1), "Premi <Return> per Continuare");
    }
}

std::string asText(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Blocks in the standard form, made by the simulator: one that adds up is stored and acknowledged,
// one whose check byte is wrong gets 0x2B and leaves the slot as it was; a block of another form
// is taken as it comes, whatever it adds up to.
TEST_F(ReceiveTest, AStandardBlockIsCheckedAndACorruptedOneIsNotStored) {
    const std::string good = asText(standardBlock({0x0D, 0xFF, 0x00, 0x3A, 0x41}));
    std::string corrupted = good;
    corrupted.back() = static_cast<char>(corrupted.back() + 1);
    const std::string otherForm = bytes({0x41, 0x42, 0x43, 0x00});  // adds up to 198
    struct Case {
        const char* what;
        std::string block;
        bool stored;
    } cases[] = {
        {"good standard block", good, true},
        {"standard block with a wrong check byte", corrupted, false},
        {"block of another form", otherForm, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CalculatorPeer fresh;
        std::vector<PeerStep> second =
            test.stored
                ? goodTransfer(test.block, "NEW")
                : std::vector<PeerStep>{waitOpen(),
                                        send(START),
                                        expect(READY),
                                        send(headerFor(static_cast<int>(test.block.size()))),
                                        expect(ACK),
                                        send(test.block),
                                        expect(CHECKSUM_ERROR)};
        runWithPeer(fresh, FILL_KEYS,
                    fillSlotZero() + std::vector<PeerStep>{typeKeys(OVERWRITE_KEYS)} + second,
                    {dir.path});
        EXPECT_TRUE(fresh.problems.empty()) << fresh.problems.front();
        EXPECT_EQ(fresh.seen,
                  READY + ACK + ACK + READY + ACK + (test.stored ? ACK : CHECKSUM_ERROR));
        EXPECT_EQ(fresh.opens, fresh.closes);
        const std::string& kept = test.stored ? test.block : OLD_BLOCK;
        EXPECT_EQ(slot(0).length, static_cast<int>(kept.size()));
        EXPECT_EQ(slotBytes(0, 0, slot(0).length), kept);
        EXPECT_EQ(slot(0).name, test.stored ? "NEW" : "OLD");
        if (test.stored) continue;

        int message = rowWith("ERRORE CHECKSUM!!", 17);
        ASSERT_GT(message, 0) << screenText();
        EXPECT_EQ(findColumn(message - 1, "Ricezione programma"), 16) << screenText();
        EXPECT_EQ(rowText(message + 1), "Premi <Return> per Continuare");
        EXPECT_EQ(findRow("Chiama file"), 0) << "no name question\n" << screenText();
        EXPECT_EQ(findRow("byte"), 0) << "no progress line left behind";
        EXPECT_EQ(consoleScreen.bellCount, 2) << "the overwrite question and the error";
    }
}

// Other senders end with a header of their own (3A 17 FF ...) that asks for no answer: it is
// not taken for anything, neither by that receive nor by the next one.
TEST_F(ReceiveTest, TheEndHeaderOfOtherSendersDisturbsNoReceive) {
    const std::string first = asText(standardBlock({1, 2, 3}));
    const std::string second = blockOf(30, 3);
    const std::string endHeader = asText(calculatorEndHeader());
    run(FILL_KEYS, std::vector<PeerStep>{waitOpen(), send(START), expect(READY), send(headerFor(5)),
                                         expect(ACK), send(first), expect(ACK), send(endHeader),
                                         pauseFor(std::chrono::milliseconds(50)),
                                         typeKeys("UNO" + ENTER), waitClose(), typeKeys("R1")} +
                       goodTransfer(second, "DUE"));
    EXPECT_EQ(peer.seen, READY + ACK + ACK + READY + ACK + ACK) << "the end header got no answer";
    EXPECT_EQ(slotBytes(0, 0, slot(0).length), first);
    EXPECT_EQ(slot(0).name, "UNO");
    EXPECT_EQ(slotBytes(1, 0, slot(1).length), second);
    EXPECT_EQ(slot(1).name, "DUE");
}

// Escape at any wait for the calculator ends the transfer; whatever came in is dropped.
struct BreakOffCase {
    const char* wait;
    std::vector<PeerStep> before;
    std::string answered;
    const char* lineAbove;
};

TEST_F(ReceiveTest, EscapeBreaksOffEveryWaitAndTheSlotStaysAsItWas) {
    const BreakOffCase cases[] = {
        {"for the start", {send(bytes({0x00, 0x41}))}, "", "Attendere......"},
        {"for the header",
         {send(START), expect(READY), send(headerFor(10).substr(0, 12))},
         READY,
         "Ricezione Header File"},
        {"for the block",
         {send(START), expect(READY), send(headerFor(258)), expect(ACK),
          send(blockOf(258).substr(0, 100)), pauseFor(std::chrono::milliseconds(100))},
         READY + ACK,
         "Ricezione programma"},
    };
    for (const BreakOffCase& test : cases) {
        SCOPED_TRACE(test.wait);
        CalculatorPeer fresh;
        std::vector<PeerStep> script =
            fillSlotZero() + std::vector<PeerStep>{typeKeys(OVERWRITE_KEYS), waitOpen()} +
            test.before + std::vector<PeerStep>{typeKeys(ESCAPE), waitClose()};
        runWithPeer(fresh, FILL_KEYS, script, {dir.path});
        EXPECT_TRUE(fresh.problems.empty());
        EXPECT_EQ(fresh.seen, READY + ACK + ACK + test.answered);
        EXPECT_EQ(fresh.closes, 2);
        EXPECT_EQ(slot(0).length, 20);
        EXPECT_EQ(slotBytes(0, 0, 20), OLD_BLOCK);
        EXPECT_EQ(slot(0).name, "OLD");
        EXPECT_EQ(consoleScreen.bellCount, 2);

        int message = rowWith("Trasferimento interrotto", 16);
        ASSERT_GT(message, 0) << screenText();
        EXPECT_EQ(rowText(message), at(16, "Trasferimento interrotto"));
        EXPECT_EQ(findColumn(message - 1, test.lineAbove), 16) << screenText();
        EXPECT_EQ(rowText(message + 1), "Premi <Return> per Continuare");
    }
}

TEST_F(ReceiveTest, OtherKeysDuringTheWaitStayQueuedForTheNameQuestion) {
    run("R0", {waitOpen(), typeKeys("KEPT" + ENTER), send(START), expect(READY), send(headerFor(3)),
               expect(ACK), send(blockOf(3)), expect(ACK), waitClose()});

    EXPECT_EQ(slot(0).name, "KEPT");
    EXPECT_EQ(peer.seen, READY + ACK + ACK);
}

TEST_F(ReceiveTest, HangUpInTheBlockIsAFailureThatLeavesTheSlot) {
    run(FILL_KEYS,
        fillSlotZero() + std::vector<PeerStep>{typeKeys(OVERWRITE_KEYS), waitOpen(), send(START),
                                               expect(READY), send(headerFor(258)), expect(ACK),
                                               send(blockOf(258).substr(0, 40)),
                                               pauseFor(std::chrono::milliseconds(100)), hangUp()});

    int message = rowWith("ERRORE: ", 16);
    ASSERT_GT(message, 0) << screenText();
    EXPECT_EQ(findColumn(message - 1, "Ricezione programma"), 16);
    EXPECT_EQ(screenRow(message).find("byte"), std::string::npos) << "no progress left behind";
    EXPECT_NE(screenRow(message).find(peer.devicePath), std::string::npos) << screenText();
    EXPECT_EQ(slot(0).length, 20);
    EXPECT_EQ(slotBytes(0, 0, 20), OLD_BLOCK);
    EXPECT_EQ(slot(0).name, "OLD");
}

// A line that cannot be opened ends the command with the failure message; the dialogue goes no
// further and nothing reaches the line.
TEST_F(ReceiveTest, MissingOrBusyLineEndsInTheFailureMessage) {
    struct Case {
        const char* what;
        bool busy;
        const char* keys;
        const char* lastLine;
    } cases[] = {
        {"missing, receiving", false, "R0", "Attendere......"},
        {"missing, transmitting", false, "T0\r", "Questa slot"},
        {"busy, receiving", true, "R0", "Attendere......"},
        {"busy, transmitting", true, "T0\r", "Questa slot"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CalculatorPeer fresh;
        std::string device = test.busy ? fresh.devicePath : "ttyS9";
        setenv("PONTECALC_PORT", device.c_str(), 1);
        // A second program holding the line's lock.
        int holder = -1;
        if (test.busy) {
            holder = open(fresh.devicePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            ASSERT_GE(holder, 0);
            ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        }

        runWithPeer(fresh, test.keys, {}, {dir.path});
        if (holder >= 0) close(holder);
        EXPECT_EQ(fresh.seen, "");
        EXPECT_FALSE(linkPortOpen());
        int message = rowWith("ERRORE: ", 16);
        ASSERT_GT(message, 0) << screenText();
        EXPECT_NE(screenRow(message).find(device), std::string::npos) << screenText();
        EXPECT_EQ(findColumn(message - 1, test.lastLine), 16) << screenText();
        EXPECT_GT(rowWith("Premi <Return> per Continuare", 1), message);
        EXPECT_EQ(slot(0).state, Empty);
    }
}

// Paints the screen as a terminal would and keeps each new look of the row below "Ricezione
// programma", with the time it was painted. Keys come from the scripted keyboard.
struct PaintRecorder {
    static inline int keyboardFd = -1;
    static inline std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> rows;

    static void readKeys(void (*deliver)(std::string key)) {
        pollfd entry{keyboardFd, POLLIN, 0};
        while (poll(&entry, 1, 0) > 0) {
            char key = 0;
            if (read(keyboardFd, &key, 1) != 1) {
                setTerminationRequest(SIGHUP);  // the keyboard is gone: end the run
                return;
            }
            deliver(std::string(1, key));
        }
    }
    static void present() {
        int title = rowWith("Ricezione programma", 16);
        if (title == 0) return;
        std::string row = rowText(title + 1);
        if (rows.empty() || rows.back().second != row) {
            rows.emplace_back(std::chrono::steady_clock::now(), row);
        }
    }
    static void ringBell() {}
};

TEST_F(ReceiveTest, ProgressLineCountsTheBlockAtMostTenTimesASecond) {
    const int length = 600;
    ScriptedKeyboard keyboard;
    PaintRecorder::keyboardFd = keyboard.readFd;
    PaintRecorder::rows.clear();
    attachTerminal({WaitSource{keyboard.readFd}, PaintRecorder::readKeys, PaintRecorder::present,
                    PaintRecorder::ringBell});
    keyboard.type("R0");
    // 20 chunks 40 ms apart: the block takes about 0.8 s to come in.
    peer.start({waitOpen(), send(START), expect(READY), send(headerFor(length)), expect(ACK),
                sendPaced(blockOf(length), 30, std::chrono::milliseconds(40)), expect(ACK),
                typeKeys("P" + ENTER), waitClose()},
               keyboard);
    runProgram({dir.path}, keyboard);
    peer.finish();
    detachTerminal();
    ASSERT_TRUE(peer.problems.empty()) << peer.problems.front();
    ASSERT_EQ(slot(0).length, length);

    const auto& rows = PaintRecorder::rows;
    ASSERT_GE(rows.size(), 5u);
    EXPECT_EQ(rows.back().second, "") << "blanked before the name question";
    int lastCount = -1;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        int count = -1;
        for (int done = 0; done < length && count < 0; ++done) {
            if (rows[i].second == at(16, progressText(done, length))) count = done;
        }
        EXPECT_GT(count, lastCount) << "painted: " << rows[i].second;
        lastCount = count;
        if (i >= 1) {
            EXPECT_GE(rows[i].first - rows[i - 1].first, std::chrono::milliseconds(95));
        }
    }
}

TEST(ProgressText, BarAndCount) {
    struct {
        int done, total;
        const char* text;
    } cases[] = {
        {0, 4096, "[....................]     0/4096 byte"},
        {1, 4096, "[#...................]     1/4096 byte"},
        {1234, 4096, "[#######.............]  1234/4096 byte"},
        {4095, 4096, "[####################]  4095/4096 byte"},
        {4096, 4096, "[####################]  4096/4096 byte"},
        {5, 10, "[##########..........]   5/10 byte"},
    };
    for (const auto& test : cases)
        EXPECT_EQ(progressText(test.done, test.total), test.text);
}

}  // namespace
