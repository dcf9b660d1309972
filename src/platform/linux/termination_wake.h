// The Linux waits' side of a termination request: the read end of the pipe the request handlers
// write to, so a signal that comes just before a wait begins still ends it.
#pragma once

// -1 until termination handlers are installed (or a request is set): then waits watch nothing more.
int terminationWakeDescriptor();
