// The hooks through which a terminal backend delivers keys, paints and rings; the program
// attaches its terminal here, the tests a recorder.
#pragma once

#include <string>

#include "platform/keys.h"
#include "platform/wait.h"

// The terminal backend's side of the console.
struct TerminalHooks {
    WaitSource input;
    void (*readKeys)(
        void (*deliver)(std::string key));  // every key that can be read without waiting
    void (*present)();
    void (*ringBell)();
    // How long the waits may block before a key already begun (a lone Escape) must be decided;
    // -1 when none is.
    int (*keyWaitMs)();
};
void attachTerminal(const TerminalHooks& hooks);
void detachTerminal();
