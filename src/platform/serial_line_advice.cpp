// What both systems' serial lines share: the advice after a missing default line, and the
// break-off by a termination request for programs without a keyboard.
#include <string>
#include <vector>

#include "platform/serial_line.h"
#include "platform/signals.h"

namespace {

constexpr std::size_t MAX_LISTED_DEVICES = 8;

// The termination request's wake (a pipe on Linux, an event on Windows) is among what every wait
// watches, so a request that comes between the look at it and the wait still ends the wait at once.
LineWaitResult waitForLineAlone(LineWant want, int timeoutMs) {
    return waitForLineOrSource(want, WaitSource{}, timeoutMs);
}

bool terminationRequested() {
    return terminationRequest() != 0;
}

}  // namespace

std::string missingLineAdvice(const std::vector<std::string>& presentNames) {
    std::string text;
    for (std::size_t i = 0; i < presentNames.size() && i < MAX_LISTED_DEVICES; ++i) {
        text += (i == 0 ? "" : ", ") + presentNames[i];
    }
    if (presentNames.size() > MAX_LISTED_DEVICES) text += ", ...";
    text = text.empty() ? ". Nessuna linea seriale presente" : ". Linee seriali presenti: " + text;
    return text + ". PONTECALC_PORT sceglie un'altra linea";
}

BreakOffSource signalBreakOff() {
    return BreakOffSource{waitForLineAlone, terminationRequested};
}
