// The one blocking wait of the program: on an input source (the keyboard's descriptor or handle),
// with a time limit. The line's wait, which watches the serial line together with such a source,
// is in serial_line.h. Nothing here spins: Linux blocks in poll(), Windows in
// WaitForMultipleObjects.
#pragma once

#include <cstddef>

#include "platform_types.h"  // WaitSource: one per OS, chosen by the build

enum class SourceState {
    Ready,     // something can be read
    Gone,      // hung up or closed: nothing more will come
    TimedOut,  // the time limit passed
    Signalled  // a signal or a console event woke the wait; the caller looks at what it set
};

// Blocks until the source can be read, is gone, timeoutMs passes (-1: never) or a signal comes.
// A source that is not valid only waits for the time or a signal.
SourceState waitForSource(const WaitSource& source, int timeoutMs);

// Reads what the source holds without waiting. Returns the count (> 0), 0 when nothing is there
// now, -1 when the source has ended.
long readSource(const WaitSource& source, char* buffer, std::size_t size);
