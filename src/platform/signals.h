// Signals (Linux) and console control events (Windows) that end the run from outside, and the
// crash path. A request to end only stores its number; the next wait sees it and the run ends
// through the one normal way out.
#pragma once

// Makes termination requests (hang-up, interrupt, terminate...) store their number instead of
// ending the process, and ignores those that only a failing call should report.
void installTerminationHandlers();

// The number of the request that came, 0 when none did.
int terminationRequest();
void setTerminationRequest(int number);  // also what tests use to end a run
void clearTerminationRequest();

// On a crash signal: `restore` gives the terminal back, then the handler that was installed
// before (a sanitizer's report, say) runs, or the default action.
void installCrashHandlers(void (*restore)());
