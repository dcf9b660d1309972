// Requests to end the run on Windows: console control events. Ctrl-C stays a key (the console
// delivers it as input while processed input is off, and the handler keeps it from ending the
// process otherwise); Ctrl-Break, closing the window, logging off and shutting down store a request
// and wake every wait through the termination event. A crash gives the console back first.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/signals.h"
#include "windows_support.h"

namespace {

// The numbers follow the POSIX signals they stand for, so the exit status reads the same.
constexpr int REQUEST_INTERRUPT = 2;  // Ctrl-Break, as SIGINT
constexpr int REQUEST_HANGUP = 1;     // the console window closed, as SIGHUP
constexpr int REQUEST_TERMINATE = 15;

std::atomic<int> request{0};
void (*restoreOnCrash)() = nullptr;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
void (*previousAbortHandler)(int) = SIG_DFL;

BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
            return TRUE;
        case CTRL_BREAK_EVENT:
            setTerminationRequest(REQUEST_INTERRUPT);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            setTerminationRequest(event == CTRL_CLOSE_EVENT ? REQUEST_HANGUP : REQUEST_TERMINATE);
            // Windows ends the process as soon as this returns; the main thread, woken by the
            // event, gives the console back and leaves through main meanwhile.
            Sleep(INFINITE);
            return TRUE;
        default:
            return FALSE;
    }
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
    if (restoreOnCrash != nullptr) restoreOnCrash();
    return previousFilter != nullptr ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void onAbort(int signalNumber) {
    if (restoreOnCrash != nullptr) restoreOnCrash();
    std::signal(signalNumber, previousAbortHandler);
    std::raise(signalNumber);
}

}  // namespace

HANDLE terminationEvent() {
    static HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

void installTerminationHandlers() {
    terminationEvent();
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

int terminationRequest() {
    return request.load();
}

void setTerminationRequest(int number) {
    request.store(number);
    SetEvent(terminationEvent());
}

void clearTerminationRequest() {
    request.store(0);
    ResetEvent(terminationEvent());
}

void installCrashHandlers(void (*restore)()) {
    restoreOnCrash = restore;
    previousFilter = SetUnhandledExceptionFilter(onUnhandledException);
    previousAbortHandler = std::signal(SIGABRT, onAbort);
    if (previousAbortHandler == SIG_ERR) previousAbortHandler = SIG_DFL;
}
