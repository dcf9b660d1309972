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
};
void attachTerminal(const TerminalHooks& hooks);
void detachTerminal();
