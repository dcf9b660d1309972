// The keyboard and the waits: keys queue up in arrival order; every wait blocks in poll() on the
// keyboard (and, for the link, the serial line) and paints the screen before it blocks.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <deque>
#include <optional>

#include "console/console.h"

namespace {

std::deque<std::string> waitingKeys;
TerminalHooks terminal{-1, nullptr, nullptr, nullptr, nullptr};
bool terminalAttached = false;
int scriptFd = -1;
bool keyboardClosed = false;
std::string scriptPending;  // a lone 0 byte waiting for its scan code
volatile std::sig_atomic_t terminationSignal = 0;

int keyboardFd() {
    return terminalAttached ? terminal.inputFd : scriptFd;
}

void deliverKey(std::string key) {
    waitingKeys.push_back(std::move(key));
}

void readScriptKeys() {
    char buffer[256];
    ssize_t count = read(scriptFd, buffer, sizeof buffer);
    if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
        keyboardClosed = true;
        return;
    }
    for (ssize_t i = 0; i < count; ++i) {
        scriptPending += buffer[i];
        if (scriptPending.size() == 1 && scriptPending[0] == 0) continue;
        deliverKey(std::move(scriptPending));
        scriptPending.clear();
    }
}

// Takes whatever keys can be read without waiting.
void readAvailableKeys() {
    if (terminalAttached) {
        terminal.readKeys(deliverKey);
        return;
    }
    if (scriptFd < 0 || keyboardClosed) return;
    pollfd entry{scriptFd, POLLIN, 0};
    if (poll(&entry, 1, 0) > 0) readScriptKeys();
}

// How long the backend can wait before it must decide a key it has begun; -1 when it need not.
int pendingKeyWait() {
    return terminalAttached && terminal.keyWaitMs != nullptr ? terminal.keyWaitMs() : -1;
}

using Clock = std::chrono::steady_clock;

// The milliseconds left until the deadline (never below 0); -1 for no deadline.
int millisecondsLeft(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
    return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

void checkTermination() {
    if (terminationSignal != 0) throw ProgramTermination{128 + terminationSignal};
}

}  // namespace

void requestTermination(int signalNumber) {
    terminationSignal = signalNumber;
}

std::string extendedKey(int scanCode) {
    return std::string(1, '\0') + static_cast<char>(scanCode);
}

void attachScriptKeyboard(int fd) {
    waitingKeys.clear();
    scriptPending.clear();
    scriptFd = fd;
    keyboardClosed = false;
    terminationSignal = 0;
}

void attachTerminal(const TerminalHooks& hooks) {
    terminal = hooks;
    terminalAttached = true;
    waitingKeys.clear();
    keyboardClosed = false;
}

void detachTerminal() {
    terminalAttached = false;
}

void presentScreen() {
    if (terminalAttached) terminal.present();
}

void beep() {
    ++consoleScreen.bellCount;
    if (terminalAttached) terminal.ringBell();
}

std::string pollKey() {
    if (waitingKeys.empty()) readAvailableKeys();
    if (waitingKeys.empty()) return "";
    std::string key = std::move(waitingKeys.front());
    waitingKeys.pop_front();
    return key;
}

InputWait waitForKeyOrDevice(int deviceFd, short events, int timeoutMs) {
    presentScreen();
    // On a device wait, keys that were already queued stay for later and do not end the wait:
    // counting them would make every wait return at once, again and again.
    const std::size_t keysBefore = deviceFd >= 0 ? waitingKeys.size() : 0;
    std::optional<Clock::time_point> deadline;
    if (timeoutMs >= 0) deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        checkTermination();
        if (waitingKeys.size() <= keysBefore) readAvailableKeys();
        bool keyboardUsable = !keyboardClosed && keyboardFd() >= 0;
        if (waitingKeys.size() > keysBefore) return {true, 0};
        if (!keyboardUsable && deviceFd < 0) throw ProgramTermination{EXIT_INPUT_CLOSED};

        pollfd entries[2];
        nfds_t count = 0;
        if (deviceFd >= 0) entries[count++] = {deviceFd, events, 0};
        int keyboardSlot = keyboardUsable ? static_cast<int>(count) : -1;
        if (keyboardUsable) entries[count++] = {keyboardFd(), POLLIN, 0};

        int waitMs = millisecondsLeft(deadline);
        int keyWaitMs = pendingKeyWait();
        bool keyDecisionFirst = keyWaitMs >= 0 && (waitMs < 0 || keyWaitMs < waitMs);
        int ready = poll(entries, count, keyDecisionFirst ? keyWaitMs : waitMs);
        if (ready < 0 && errno == EINTR) continue;  // a signal: resize or termination
        if (ready == 0 && keyDecisionFirst) continue;  // the backend decides its pending key
        if (ready <= 0) return {false, 0};
        if (keyboardSlot >= 0 && entries[keyboardSlot].revents != 0) readAvailableKeys();
        bool newKey = waitingKeys.size() > keysBefore;
        // A terminal that hung up stays readable for ever but gives no key: without this the
        // wait would spin when no SIGHUP comes (a session without that controlling terminal).
        constexpr short GONE = POLLHUP | POLLERR | POLLNVAL;
        if (!newKey && keyboardSlot >= 0 && (entries[keyboardSlot].revents & GONE) != 0) {
            keyboardClosed = true;
        }
        short deviceEvents = deviceFd >= 0 ? entries[0].revents : 0;
        if (newKey || deviceEvents != 0) return {newKey, deviceEvents};
    }
}

std::string waitForKey() {
    for (;;) {
        std::string key = pollKey();
        if (!key.empty()) return key;
        waitForKeyOrDevice(-1, 0, -1);
    }
}

bool takeEscapeKey() {
    readAvailableKeys();
    for (auto it = waitingKeys.begin(); it != waitingKeys.end(); ++it) {
        if (*it == std::string(1, ESCAPE_KEY)) {
            waitingKeys.erase(it);
            return true;
        }
    }
    return false;
}

namespace {

// Takes the last echoed glyph back off the screen, across a wrap if need be.
void eraseLastGlyph() {
    if (consoleScreen.cursorColumn > 1) {
        --consoleScreen.cursorColumn;
    } else if (consoleScreen.cursorRow > 1) {
        --consoleScreen.cursorRow;
        consoleScreen.cursorColumn = SCREEN_COLUMNS;
    }
    int row = consoleScreen.cursorRow;
    int column = consoleScreen.cursorColumn;
    printText(" ");
    consoleScreen.cursorRow = row;
    consoleScreen.cursorColumn = column;
}

}  // namespace

std::string readLine(std::string_view prompt) {
    printText(prompt);
    std::string line;
    for (;;) {
        std::string key = waitForKey();
        if (key.size() != 1) continue;  // extended keys do not edit the line
        char c = key[0];
        if (c == ENTER_KEY) break;
        if (c == BACKSPACE_KEY) {
            if (!line.empty()) {
                line.pop_back();
                eraseLastGlyph();
            }
            continue;
        }
        if (static_cast<unsigned char>(c) < 32 || line.size() >= READ_LINE_LIMIT) continue;
        line += c;
        printText(key);
    }
    printText("", WithLineEnd);
    return line;
}
