// Turns the bytes a terminal sends for its keys into PC key codes: UTF-8 characters as code page
// 437 bytes, the escape sequences of cursor, editing, function and keypad keys (with Shift, Ctrl
// and Alt) as the PC's extended codes, and Escape followed at once by a key as that Alt key. A pure
// function of the bytes and of the time that passed without one, so it is tested without a clock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// How long a lone Escape waits for a byte that would make it the start of a sequence or an Alt
// key. Over ssh the bytes of one key can arrive tens of milliseconds apart.
constexpr int ESCAPE_WAIT_MS = 100;

struct TerminalKeyDecoder {
    bool utf8 = true;     // the terminal sends UTF-8; else single bytes of ISO 8859-1
    std::string pending;  // the bytes of a key that is not complete yet
};

struct DecodedKeys {
    std::vector<std::string> keys;  // in PC form, in the order typed
    int refused = 0;                // characters that code page 437 lacks: not keys, only a beep
};

// Feeds bytes that just arrived and hands out every key that they complete.
void feedTerminalBytes(TerminalKeyDecoder& decoder, std::string_view bytes, DecodedKeys& out);

// Tells the decoder that quietMs passed since the last byte. Once ESCAPE_WAIT_MS have passed, what
// is pending is taken as it stands: a lone Escape is the Escape key.
void passQuietTime(TerminalKeyDecoder& decoder, int quietMs, DecodedKeys& out);

// How much longer, after quietMs of quiet, the decoder needs before it decides what is pending;
// -1 when nothing is.
int pendingKeyWaitMs(const TerminalKeyDecoder& decoder, int quietMs);

// The PC's extended code of a function, cursor or editing key held with modifiers, from the code
// it has alone; Alt counts before Ctrl, and Ctrl before Shift, as on the PC. A console that
// reports keys with their modifiers (Windows) decodes with these.
int pcScanCodeWith(int plainScanCode, bool shift, bool ctrl, bool alt);
// Alt with an ordinary key (a letter, a digit, Enter …): the PC's extended code, "" where the PC
// has none.
std::string altKeyOf(char key);
