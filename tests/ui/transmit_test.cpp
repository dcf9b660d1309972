// The T command against a scripted calculator on a pseudo-terminal: the bytes on the line for
// every answer of the calculator, the screen lines at their columns, and the refusals.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "calculator.h"
#include "console/console.h"
#include "core/link/exchange.h"
#include "core/link/link_port.h"
#include "core/store/slots.h"
#include "shell/shell.h"
#include "support/peer.h"
#include "support/scenario.h"

namespace {

const std::string PROGRAM = bytes({10, 20, 30});
// The header of slot 2 with 3 bytes, byte for byte.
const std::string SLOT_TWO_HEADER =
    bytes({58, 80, 51, 0, 0, 3, 0, 0}) + std::string(31, '\xFF') + bytes({153});
const std::string SLOT_PROMPT = "Da quale memory slot 0 - 7  :  2";

// Slot 2 gets the three bytes from a receive; then T2 is typed.
std::vector<PeerStep> fillSlotTwoThenTransmit() {
    return goodTransfer(PROGRAM, "TRE") + std::vector<PeerStep>{typeKeys("T2")};
}
const std::string RECEIVED = READY + ACK + ACK;

class TransmitTest : public ::testing::Test {
  protected:
    // Runs R2 with the program, then T2 while the calculator plays its part.
    void transmit(const std::vector<PeerStep>& calculator) {
        CalculatorPeer peer;
        runWithPeer(peer, "R2", fillSlotTwoThenTransmit() + calculator, {dir.path});
        for (const std::string& problem : peer.problems)
            ADD_FAILURE() << problem;
        EXPECT_FALSE(linkPortOpen());
        if (peer.master >= 0) {
            EXPECT_EQ(peer.opens, peer.closes) << "the line was left open";
        }
        ASSERT_EQ(peer.seen.substr(0, RECEIVED.size()), RECEIVED);
        sent = peer.seen.substr(RECEIVED.size());
        devicePath = peer.devicePath;
    }
    // The dialogue's rows after the slot prompt, as rowText shows them.
    std::vector<std::string> rowsAfterPrompt() const {
        std::vector<std::string> rows;
        int prompt = rowWith(SLOT_PROMPT, 16);
        if (prompt == 0) return rows;
        for (int row = prompt + 1; row <= SCREEN_ROWS && !rowText(row).empty(); ++row) {
            rows.push_back(rowText(row));
        }
        return rows;
    }

    TempDir dir;
    std::string sent;  // what the transmit put on the line
    std::string devicePath;
};

TEST_F(TransmitTest, SlotTwoWithThreeValuesGoesOutByteForByte) {
    transmit({expect(START), send(READY), expect(SLOT_TWO_HEADER), send(ACK), expect(PROGRAM),
              send(ACK)});

    EXPECT_EQ(sent, START + SLOT_TWO_HEADER + PROGRAM);
    int title = rowWith("Trasmissione di un programma alla Fx", 15);
    ASSERT_GT(title, 0) << screenText();
    EXPECT_EQ(rowText(title + 1), at(16, SLOT_PROMPT));
    EXPECT_EQ(rowsAfterPrompt(), (std::vector<std::string>{
                                     at(16, "Trasmissione Header..........OK"),
                                     at(16, "Trasmissione programma"),
                                     at(16, "Transmissione finita"),
                                     at(17, "Premi <Return> per Continuare"),
                                 }))
        << screenText();
    EXPECT_EQ(consoleScreen.bellCount, 0);
    EXPECT_EQ(slotStore.slots[2].length, 3) << "a transmission changes no slot";
}

// Every answer of the calculator: what goes out after it and what the screen shows.
struct AnswerCase {
    const char* what;
    std::vector<PeerStep> calculator;
    std::string sent;
    std::vector<std::string> rows;  // after the slot prompt; none when the menu is back
    int bells;
};

TEST_F(TransmitTest, EveryAnswerOfTheCalculatorLeadsOnAsItShould) {
    const std::string header = SLOT_TWO_HEADER;
    const std::string finished[] = {at(16, "Trasmissione programma"),
                                    at(16, "Transmissione finita"),
                                    at(17, "Premi <Return> per Continuare")};
    const AnswerCase cases[] = {
        {"ACK to the header",
         {expect(START), send(READY), expect(header), send(ACK), expect(PROGRAM), send(ACK)},
         START + header + PROGRAM,
         {at(16, "Trasmissione Header..........OK"), finished[0], finished[1], finished[2]},
         0},
        {"0x41 to the header, taken as ACK",
         {expect(START), send(READY), expect(header), send(bytes({0x41})), expect(PROGRAM),
          send(ACK)},
         START + header + PROGRAM,
         {at(16, "Trasmissione Header..........OK"), finished[0], finished[1], finished[2]},
         0},
        {"memory full, then yes and an answer that is not tested",
         {expect(START), send(READY), expect(header), send(MEMORY_FULL), typeKeys("y"), expect(ACK),
          send(CHECKSUM_ERROR), expect(PROGRAM), send(ACK)},
         START + header + ACK + PROGRAM,
         {at(16, "Trasmissione Header..........OK"), at(16, "Area programmi piena."),
          at(17, "CONTINUE (Y)es/(N)o"), finished[0], finished[1], finished[2]},
         1},
        {"memory full, then no",
         {expect(START), send(READY), expect(header), send(MEMORY_FULL), typeKeys("N"), expect(NAK),
          waitClose()},
         START + header + NAK,
         {},
         1},
        {"checksum error to the header",
         {expect(START), send(READY), expect(header), send(CHECKSUM_ERROR)},
         START + header,
         {at(16, "Trasmissione Header....."), at(16, "ERRORE CHECKSUM!!"),
          "Premi <Return> per Continuare"},
         1},
        {"ACK instead of READY to the start",
         {expect(START), send(ACK)},
         START,
         {at(16, "ERRORE CHECKSUM!!"), "Premi <Return> per Continuare"},
         1},
        {"block not acknowledged",
         {expect(START), send(READY), expect(header), send(ACK), expect(PROGRAM), send(NAK)},
         START + header + PROGRAM,
         {at(16, "Trasmissione Header..........OK"), finished[0], at(16, "ERRORE CHECKSUM!!"),
          "Premi <Return> per Continuare"},
         1},
    };
    for (const AnswerCase& test : cases) {
        SCOPED_TRACE(test.what);
        transmit(test.calculator);
        EXPECT_EQ(sent, test.sent);
        EXPECT_EQ(rowsAfterPrompt(), test.rows) << screenText();
        if (test.rows.empty()) {
            EXPECT_GT(findRow("Seleziona:"), 0) << "no key pause after a declined question";
        }
        EXPECT_EQ(consoleScreen.bellCount, test.bells);
    }
}

TEST_F(TransmitTest, EmptyProgramSendsOnlyTheHeaderAndReadsTheFinalAnswerAtOnce) {
    CalculatorPeer peer;
    std::string header =
        SLOT_TWO_HEADER.substr(0, 5) + bytes({0}) + SLOT_TWO_HEADER.substr(6, 33) + bytes({156});
    runWithPeer(peer, "R2",
                goodTransfer("", "VUOTO") + std::vector<PeerStep>{typeKeys("T2"), expect(START),
                                                                  send(READY), expect(header),
                                                                  send(ACK + ACK)},
                {dir.path});
    EXPECT_TRUE(peer.problems.empty());
    EXPECT_EQ(peer.seen, RECEIVED + START + header);
    EXPECT_EQ(peer.seen.substr(RECEIVED.size() + 1 + 4, 2), bytes({0, 0}));
    EXPECT_GT(rowWith("Transmissione finita", 16), 0) << screenText();
}

TEST_F(TransmitTest, EmptySlotPutsNothingOnTheLine) {
    CalculatorPeer peer;
    runWithPeer(peer, "T5\r", {}, {dir.path});
    EXPECT_EQ(peer.seen, "");
    EXPECT_EQ(peer.opens, 1) << "opened and closed again at once";
    EXPECT_EQ(peer.closes, 1);
    EXPECT_GT(findRow("Seleziona:"), 0) << "back at the menu without a key pause";
}

// Escape at any wait for the calculator: the line closed, the message, the key pause, and no
// further byte out.
struct BreakOffCase {
    const char* wait;
    std::vector<PeerStep> before;
    std::string sent;
    const char* lineAbove;
};

TEST_F(TransmitTest, EscapeBreaksOffEveryWaitForTheCalculator) {
    const BreakOffCase cases[] = {
        {"for the answer to the start", {expect(START)}, START, SLOT_PROMPT.c_str()},
        {"for the answer to the header",
         {expect(START), send(READY), expect(SLOT_TWO_HEADER)},
         START + SLOT_TWO_HEADER,
         "Trasmissione Header....."},
        {"for the answer after memory full",
         {expect(START), send(READY), expect(SLOT_TWO_HEADER), send(MEMORY_FULL), typeKeys("Y"),
          expect(ACK)},
         START + SLOT_TWO_HEADER + ACK,
         "CONTINUE (Y)es/(N)o"},
        {"for the answer to the block",
         {expect(START), send(READY), expect(SLOT_TWO_HEADER), send(ACK), expect(PROGRAM)},
         START + SLOT_TWO_HEADER + PROGRAM,
         "Trasmissione programma"},
    };
    for (const BreakOffCase& test : cases) {
        SCOPED_TRACE(test.wait);
        transmit(test.before + std::vector<PeerStep>{typeKeys(ESCAPE), waitClose()});
        EXPECT_EQ(sent, test.sent);
        int message = rowWith("Trasferimento interrotto", 16);
        ASSERT_GT(message, 0) << screenText();
        EXPECT_EQ(rowText(message), at(16, "Trasferimento interrotto"));
        EXPECT_EQ(findColumn(message - 1, test.lineAbove), 16 + (test.lineAbove[0] == 'C'))
            << screenText();
        EXPECT_EQ(rowText(message + 1), "Premi <Return> per Continuare");
    }
}

TEST_F(TransmitTest, HangUpWhileWaitingIsAFailureWithTheDevice) {
    transmit({expect(START), send(READY), expect(SLOT_TWO_HEADER), send(ACK), expect(PROGRAM),
              hangUp()});

    int message = rowWith("ERRORE: ", 16);
    ASSERT_GT(message, 0) << screenText();
    EXPECT_EQ(findColumn(message - 1, "Trasmissione programma"), 16);
    EXPECT_NE(screenRow(message).find(devicePath), std::string::npos);
    EXPECT_EQ(screenRow(message).find("byte"), std::string::npos) << "no progress left behind";
    EXPECT_EQ(slotStore.slots[2].name, "TRE");
}

// A value that has no one-byte form stops the transmission before anything goes out; a value
// beyond the program's length is never sent, so it stops nothing.
TEST_F(TransmitTest, ValueOutsideAByteIsRefusedBeforeAnythingGoesOut) {
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {" 3 \r\n 10 \r\n 300 \r\n 30 \r\n 0 \r\n", "Valore non trasmissibile all'indice 1: 300"},
        {" 3 \r\n-1 \r\n 20 \r\n 30 \r\n 0 \r\n", "Valore non trasmissibile all'indice 0: -1"},
        {" 3 \r\n 10 \r\n 20 \r\n 256 \r\n 0 \r\n", "Valore non trasmissibile all'indice 2: 256"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.message);
        CalculatorPeer peer;
        writeFileBytes(dir.file("BAD.fxp"), test.file);
        runWithPeer(peer, "C2BAD\rT2", {}, {dir.path});
        EXPECT_EQ(peer.seen, "");
        EXPECT_EQ(peer.opens, 1);
        EXPECT_EQ(peer.closes, 1);
        int message = rowWith(test.message, 16);
        ASSERT_GT(message, 0) << screenText();
        EXPECT_EQ(findColumn(message - 1, SLOT_PROMPT), 16);
        EXPECT_EQ(rowText(message + 1), "Premi <Return> per Continuare");
        EXPECT_EQ(consoleScreen.bellCount, 1);
    }

    CalculatorPeer peer;
    writeFileBytes(dir.file("END.fxp"), " 3 \r\n 10 \r\n 20 \r\n 30 \r\n 999 \r\n");
    runWithPeer(peer, "C2END\rT2",
                {expect(START), send(READY), expect(SLOT_TWO_HEADER), send(ACK), expect(PROGRAM),
                 send(ACK)},
                {dir.path});
    EXPECT_TRUE(peer.problems.empty());
    EXPECT_EQ(peer.seen, START + SLOT_TWO_HEADER + PROGRAM);
}

// T against the simulator playing a receiving calculator as the real one behaves: refusals, a late
// listener. Slots 0 and 2 hold programs from the start.
class TransmitToSimulatorTest : public ::testing::Test {
  protected:
    TransmitToSimulatorTest() {
        for (int number : {0, 2}) {
            ProgramSlot& slot = slots.slots[number];
            slot.state = Occupied;
            slot.name = number == 0 ? "ZERO" : "DUE";
            slot.length = static_cast<int>(PROGRAM_BYTES.size());
            for (std::size_t i = 0; i < PROGRAM_BYTES.size(); ++i)
                slot.values[i] = PROGRAM_BYTES[i];
        }
    }

    // Runs T of the slot while the simulator plays the script. `meanwhile` runs beside them until
    // the simulator is done, which is when the program has closed the line; then the keyboard
    // is closed, so the program ends at its next wait for a key.
    void transmit(int number, CalculatorScript script,
                  const std::function<void(ScriptedKeyboard&, const std::atomic<bool>&)>&
                      meanwhile = {}) {
        script.role = CalculatorRole::Receive;
        if (script.timeLimitMs < 0) script.timeLimitMs = 5000;
        SimulatedLine line;
        setenv("PONTECALC_PORT", line.path.c_str(), 1);
        ScriptedKeyboard keyboard;
        keyboard.type("T" + std::to_string(number));
        attachScriptKeyboard(WaitSource{keyboard.readFd});
        std::atomic<bool> done{false};
        std::atomic<bool> ended{false};
        std::thread calculator([&] {
            report = playCalculator(line, script);
            done = true;
        });
        std::thread keys([&] {
            if (meanwhile) meanwhile(keyboard, done);
            calculator.join();
            keyboard.close();
            // A program still waiting for the calculator is told by a hang-up.
            auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (!ended && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!ended) {
                ADD_FAILURE() << "the program went on waiting after the calculator was done";
                close(line.master);
                line.master = -1;
            }
        });
        EXPECT_EQ(pontecalcMain({dir.path}, &slots), EXIT_INPUT_CLOSED);
        ended = true;
        keys.join();
        unsetenv("PONTECALC_PORT");
        attachScriptKeyboard(WaitSource{});
        EXPECT_FALSE(linkPortOpen());
        for (int n = 0; n < SLOT_COUNT; ++n) {
            EXPECT_EQ(slotStore.slots[n].state, slots.slots[n].state) << "slot " << n;
            EXPECT_EQ(slotStore.slots[n].length, slots.slots[n].length) << "slot " << n;
        }
    }

    // The dialogue's rows from the one below the slot prompt, as rowText shows them.
    std::vector<std::string> rowsAfterPrompt(int number) const {
        std::vector<std::string> rows;
        int prompt = rowWith("Da quale memory slot 0 - 7  :  " + std::to_string(number), 16);
        for (int row = prompt + 1; prompt > 0 && row <= SCREEN_ROWS && !rowText(row).empty();
             ++row) {
            rows.push_back(rowText(row));
        }
        return rows;
    }

    const Bytes PROGRAM_BYTES = {0x3A, 0x10, 0x20, 0x76};
    TempDir dir;
    SlotStore slots{};
    CalculatorReport report;
};

// 0x24 to the header or to the block: nothing more goes out (the simulator fails an exchange that
// goes on after its refusal), a beep, the refusal at column 17 and, for a slot other than 0, the
// way to slot 0; then the key pause. Nothing is taken for success.
TEST_F(TransmitToSimulatorTest, ARefusalEndsTheTransferAtOnceWithItsMessage) {
    const std::string refused = at(17, "La Fx ha rifiutato il programma.");
    const std::string hint =
        at(17, "Forse accetta solo l'header dello slot 0: spostalo con S e C.");
    const std::string pause = "Premi <Return> per Continuare";
    struct Case {
        const char* what;
        int slot;
        bool atHeader;
        std::vector<std::string> rows;
    } cases[] = {
        {"header of slot 2", 2, true,
         {at(16, "Trasmissione Header....."), refused, hint, pause}},
        {"header of slot 0", 0, true, {at(16, "Trasmissione Header....."), refused, pause}},
        {"block of slot 2", 2, false,
         {at(16, "Trasmissione Header..........OK"), at(16, "Trasmissione programma"), refused,
          hint, pause}},
        {"block of slot 0", 0, false,
         {at(16, "Trasmissione Header..........OK"), at(16, "Trasmissione programma"), refused,
          pause}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        CalculatorScript script;
        (test.atHeader ? script.refuseHeader : script.refuseBlock) = LINK_REFUSED;
        transmit(test.slot, script);
        EXPECT_TRUE(report.asAsked) << report.outcome;
        EXPECT_EQ(report.header.size(), 40u);
        EXPECT_EQ(report.header[2], '1' + test.slot) << "the header as it is built";
        EXPECT_EQ(report.block, test.atHeader ? Bytes{} : PROGRAM_BYTES);
        EXPECT_EQ(rowsAfterPrompt(test.slot), test.rows) << screenText();
        EXPECT_EQ(consoleScreen.bellCount, 1);
    }
}

// A calculator put in receive mode 1.2 s after the line is opened sees only the start bytes sent
// since: the ones at 0, 0.5 and 1 s are lost, the one at 1.5 s is answered, and no further one
// goes out (the simulator would read it as the header's first byte). Enter is pressed now and
// then, so the key pause after the transfer ends.
TEST_F(TransmitToSimulatorTest, TheStartByteIsRepeatedUntilALateCalculatorAnswers) {
    CalculatorScript script;
    script.listenAfterMs = 1200;
    auto start = std::chrono::steady_clock::now();
    transmit(2, script, [](ScriptedKeyboard& keyboard, const std::atomic<bool>& done) {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            keyboard.type(ENTER);
        }
    });
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(report.asAsked) << report.outcome;
    EXPECT_EQ(report.block, PROGRAM_BYTES);
    EXPECT_GE(report.startBytesIgnored, 3) << "start bytes sent before the calculator listened";
    EXPECT_EQ(report.startBytes, report.startBytesIgnored + 1) << "one start byte answered";
    EXPECT_LT(took, std::chrono::milliseconds(2500)) << "the repeat that was answered came late";
}

// Escape while the start byte is being repeated: the repeats stop, the line is closed and the
// break-off is reported; only start bytes went out.
TEST_F(TransmitToSimulatorTest, EscapeBreaksOffTheRepeatedStartByte) {
    CalculatorScript script;
    script.listenAfterMs = 60000;
    transmit(2, script, [](ScriptedKeyboard& keyboard, const std::atomic<bool>&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(START_REPEAT_MS * 2 + 250));
        keyboard.type(ESCAPE);
    });
    EXPECT_EQ(report.outcome, "the PC closed the line before the calculator listened");
    // At 0, 0.5 and 1 s, then Escape at 1.25 s; a loaded machine may be late with the last one.
    EXPECT_GE(report.startBytesIgnored, 2);
    EXPECT_LE(report.startBytesIgnored, 3);
    std::string starts = "ignored  16";
    for (int i = 1; i < report.startBytesIgnored; ++i)
        starts += " 16";
    EXPECT_EQ(report.log, std::vector<std::string>{starts}) << "only start bytes went out";
    EXPECT_EQ(rowsAfterPrompt(2), (std::vector<std::string>{at(16, "Trasferimento interrotto"),
                                                           "Premi <Return> per Continuare"}))
        << screenText();
}

}  // namespace
