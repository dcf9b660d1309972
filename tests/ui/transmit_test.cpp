// The T command against a scripted calculator on a pseudo-terminal: the bytes on the line for
// every answer of the calculator, the screen lines at their columns, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "core/link/link_port.h"
#include "support/peer.h"
#include "core/store/slots.h"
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

}  // namespace
