// A scripted calculator on the far end of a pseudo-terminal, for driving the transfer dialogues
// in-process. Its thread plays a list of steps (send bytes, expect bytes, type keys, hang up),
// records every byte the program put on the line and every open and close of the line's device,
// and writes down whatever went differently from the script.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/scenario.h"

struct PeerStep {
    enum Kind { WaitOpen, WaitClose, Send, Expect, Type, HangUp, Pause };
    Kind kind;
    std::string bytes;                 // what Send sends, Expect expects or Type types
    int chunk = 0;                     // Send: bytes a write, 0 for all at once
    std::chrono::milliseconds gap{0};  // Send: pause between chunks; Pause: how long
};

// Steps, for writing scripts as lists.
PeerStep waitOpen();   // until the program has opened and set up the line
PeerStep waitClose();  // until the program has closed it again
PeerStep send(const std::string& bytes);
PeerStep sendPaced(const std::string& bytes, int chunk, std::chrono::milliseconds gap);
PeerStep expect(const std::string& bytes);
PeerStep typeKeys(const std::string& keys);
PeerStep hangUp();  // closes the pseudo-terminal's master, as a pulled cable would
// Gives the program time to take in what was sent, where no answer shows that it has.
PeerStep pauseFor(std::chrono::milliseconds time);

// Bytes from numbers, for the line's binary content.
std::string bytes(std::initializer_list<int> values);

inline const std::string START = bytes({0x16});
inline const std::string READY = bytes({0x13});
inline const std::string ACK = bytes({0x06});
inline const std::string NAK = bytes({0x15});
inline const std::string CHECKSUM_ERROR = bytes({0x2B});
inline const std::string MEMORY_FULL = bytes({0x21});

// A correct header for a block of that length, as the calculator would send it (built by the
// simulator, apart from the program's own header code).
std::string headerFor(int length);
// A block whose bytes are easy to tell apart from their neighbours.
std::string blockOf(int length, int seed = 7);

std::vector<PeerStep> operator+(std::vector<PeerStep> first, const std::vector<PeerStep>& then);

// The calculator's side of a whole good receive, up to the keys typed for the name and the line
// closed again.
std::vector<PeerStep> goodTransferTyping(const std::string& block, const std::string& typed);
std::vector<PeerStep> goodTransfer(const std::string& block, const std::string& name);

// Screen reading: the last row whose text starts at the column (0 when none does), and a row's
// text as it looks with that text at the column.
int rowWith(const std::string& text, int column);
std::string at(int column, const std::string& text);

struct CalculatorPeer {
    // Opens the pseudo-terminal pair and names its slave in PONTECALC_PORT.
    CalculatorPeer();
    // Stops the thread if need be, closes both ends and takes PONTECALC_PORT away.
    ~CalculatorPeer();
    CalculatorPeer(const CalculatorPeer&) = delete;
    CalculatorPeer& operator=(const CalculatorPeer&) = delete;

    // Plays the script in a thread. When the script is done the keyboard is closed, so the program
    // ends once it is back at the menu; a program that does not end within a few seconds, or a
    // step that fails, gets the line hung up so it cannot wait for ever.
    void start(std::vector<PeerStep> script, ScriptedKeyboard& keyboard);
    // Waits for the thread; afterwards seen, opens, closes and problems are complete.
    void finish();

    std::string devicePath;
    std::string seen;  // every byte the program sent, in order
    int opens = 0;     // how often the line's device was opened, by the program or the test
    int closes = 0;    // how often it was closed again
    std::vector<std::string> problems;

    int master = -1;
    int slave = -1;  // held open so the pair outlives the program's closes
    int watch = -1;  // inotify on the slave: its opens and closes
    int stopPipe[2] = {-1, -1};
    std::thread thread;
};

// Runs the program on a keyboard with the initial keys while the peer plays its script; returns
// the program's exit status once the peer has finished too.
int runWithPeer(CalculatorPeer& peer, const std::string& initialKeys, std::vector<PeerStep> script,
                const std::vector<std::string>& arguments);
