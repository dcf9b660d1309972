// Signals on Linux: requests to end only store their number for the next wait to see; a crash
// gives the terminal back and then lets the handler that was there before (a sanitizer's report,
// say) or the default action deal with the signal.
#include "platform/signals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t requestedSignal = 0;

// Every signal whose default action ends the process takes one of the two paths. Those that only
// end it (the real-time signals too, see installTerminationHandlers) can wait for the next wait;
// SIGPIPE among them, so a terminal gone from under a write ends the run as a hang-up does.
constexpr int TERMINATION_SIGNALS[] = {SIGTERM,   SIGHUP,  SIGINT,    SIGUSR1, SIGUSR2,
                                       SIGALRM,   SIGPIPE, SIGVTALRM, SIGPROF, SIGIO,
                                       SIGPWR,    SIGSTKFLT};
// Those that dump core take the crash path, so the dump still comes, on a terminal given back.
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL,
                                 SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU};

void (*restoreOnCrash)() = nullptr;
struct sigaction previousActions[NSIG];

void onTerminationSignal(int signalNumber) {
    requestedSignal = signalNumber;
}

// A fault of the program itself (si_code > 0) comes again when the handler returns, now to the
// handler put back; a signal sent from outside or raised is raised again for it.
void onCrashSignal(int signalNumber, siginfo_t* info, void*) {
    if (restoreOnCrash != nullptr) restoreOnCrash();
    sigaction(signalNumber, &previousActions[signalNumber], nullptr);
    bool fault = (signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE ||
                  signalNumber == SIGILL) &&
                 info != nullptr && info->si_code > 0;
    if (!fault) raise(signalNumber);  // blocked until this handler returns
}

}  // namespace

void installTerminationHandlers() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : TERMINATION_SIGNALS)
        sigaction(signalNumber, &action, nullptr);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        sigaction(signalNumber, &action, nullptr);
    // Past a file size limit a write then fails with "File too large" instead of killing the
    // program with every unsaved slot.
    std::signal(SIGXFSZ, SIG_IGN);
}

int terminationRequest() {
    return requestedSignal;
}

void setTerminationRequest(int number) {
    requestedSignal = number;
}

void clearTerminationRequest() {
    requestedSignal = 0;
}

void installCrashHandlers(void (*restore)()) {
    restoreOnCrash = restore;
    struct sigaction action {};
    action.sa_sigaction = onCrashSignal;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : CRASH_SIGNALS) {
        struct sigaction current {};
        sigaction(signalNumber, nullptr, &current);
        bool oursAlready = (current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == onCrashSignal;
        if (!oursAlready) previousActions[signalNumber] = current;
        sigaction(signalNumber, &action, nullptr);
    }
}
