// The scripted calculator. inotify on the slave's device reports every open and close of it. The
// master runs in packet mode, so besides the data it reports the slave's input flushes: the
// program's open ends by discarding what waited on the line, which tells the peer exactly when
// the calculator may send its first byte.
#include "support/peer.h"

#include "calculator.h"
#include "console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto STEP_LIMIT = std::chrono::seconds(5);
constexpr auto END_LIMIT = std::chrono::seconds(10);

// What one run of the script keeps track of, in the peer's own thread.
struct PeerRun {
    CalculatorPeer& peer;
    ScriptedKeyboard& keyboard;
    // The program has opened the line and discarded what waited on it: the calculator may talk.
    bool ready = false;
    Clock::time_point openedAt{};
    std::size_t expected = 0;  // bytes of seen already matched by Expect steps
    std::string seenForStep{};  // what came where the last Expect step looked
    bool stopped = false;

    bool lineOpen() const { return peer.opens > peer.closes; }

    // Takes in what the master reports until done() holds, the deadline passes or the test
    // stops the peer. Says whether done() came to hold.
    template <typename Done>
    bool pumpUntil(Clock::time_point deadline, Done done) {
        while (!done()) {
            if (stopped) return false;
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            pollfd entries[3] = {
                {peer.stopPipe[0], POLLIN, 0}, {peer.watch, POLLIN, 0}, {peer.master, POLLIN, 0}};
            nfds_t count = peer.master >= 0 ? 3 : 2;
            if (poll(entries, count, static_cast<int>(left.count())) < 0) continue;
            // Opens and closes first: a flush the master reports counts only after the open.
            if (entries[1].revents != 0) readWatch();
            if (count == 3 && entries[2].revents != 0) readMaster();
            if (entries[0].revents != 0) {
                stopped = true;
                drain();
                return done();
            }
        }
        return true;
    }

    // Everything already reported, without waiting.
    void drain() {
        readWatch();
        drainMaster();
    }

    void readWatch() {
        alignas(inotify_event) char buffer[4096];
        ssize_t count = read(peer.watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if ((event->mask & IN_OPEN) != 0) {
                ++peer.opens;
                ready = false;
                openedAt = Clock::now();
            }
            if ((event->mask & IN_CLOSE) != 0) {
                ++peer.closes;
                // What the close reported (its flush among it) is taken now, so that it cannot
                // be mistaken for the next open's.
                drainMaster();
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }

    void drainMaster() {
        for (pollfd entry{peer.master, POLLIN, 0}; peer.master >= 0 && poll(&entry, 1, 0) > 0;) {
            if ((entry.revents & POLLIN) == 0 || !readMaster()) break;
        }
    }

    bool readMaster() {
        unsigned char buffer[4097];
        ssize_t count = read(peer.master, buffer, sizeof buffer);
        if (count <= 0) return false;
        if (buffer[0] == TIOCPKT_DATA) {
            peer.seen.append(reinterpret_cast<char*>(buffer) + 1,
                             static_cast<std::size_t>(count - 1));
        } else if ((buffer[0] & TIOCPKT_FLUSHREAD) != 0 && lineOpen()) {
            ready = true;
        }
        return true;
    }

    // The open is the last flush of its setting-up; a line that reports none is taken as
    // ready a little after its open.
    bool openAndReady() const {
        return lineOpen() && (ready || Clock::now() - openedAt > std::chrono::milliseconds(200));
    }

    void writeMaster(const std::string& data) {
        std::size_t done = 0;
        while (done < data.size() && peer.master >= 0) {
            ssize_t count = write(peer.master, data.data() + done, data.size() - done);
            if (count < 0 && errno == EAGAIN) {
                pollfd entry{peer.master, POLLOUT, 0};
                poll(&entry, 1, -1);
                continue;
            }
            if (count <= 0) throw std::runtime_error("peer write failed");
            done += static_cast<std::size_t>(count);
        }
    }

    void closeMaster() {
        if (peer.master >= 0) close(peer.master);
        peer.master = -1;
    }

    bool sendBytes(const PeerStep& step) {
        std::size_t chunk =
            step.chunk > 0 ? static_cast<std::size_t>(step.chunk) : step.bytes.size();
        for (std::size_t at = 0; at < step.bytes.size(); at += chunk) {
            if (at > 0) pumpUntil(Clock::now() + step.gap, [] { return false; });
            if (stopped) return false;
            writeMaster(step.bytes.substr(at, chunk));
        }
        return true;
    }

    bool expectBytes(const std::string& wanted) {
        std::size_t end = expected + wanted.size();
        bool arrived =
            pumpUntil(Clock::now() + STEP_LIMIT, [&] { return peer.seen.size() >= end; });
        seenForStep = peer.seen.substr(std::min(expected, peer.seen.size()), wanted.size());
        if (!arrived) return false;
        bool same = seenForStep == wanted;
        expected = end;
        return same;
    }

    // What a step that did not come about was waiting for, and for Expect what came instead.
    std::string describe(const PeerStep& step) const {
        static const char* const KINDS[] = {"wait for the open", "wait for the close", "send",
                                            "expect", "type", "hang up", "pause"};
        std::string text = KINDS[step.kind];
        if (step.kind == PeerStep::Send || step.kind == PeerStep::Expect) {
            text += " " + hexText(step.bytes);
        }
        if (step.kind == PeerStep::Expect) {
            text += ", seen " + (seenForStep.empty() ? std::string("nothing") : hexText(seenForStep));
        }
        return text;
    }

    static std::string hexText(const std::string& data) {
        constexpr std::size_t SHOWN = 24;
        Bytes shown(data.begin(), data.begin() + static_cast<long>(std::min(data.size(), SHOWN)));
        std::string text = hexBytes(shown);
        if (data.size() > SHOWN) text += " ... (" + std::to_string(data.size()) + " bytes)";
        return text;
    }

    bool play(const PeerStep& step) {
        auto deadline = Clock::now() + STEP_LIMIT;
        switch (step.kind) {
            case PeerStep::WaitOpen:
                while (!openAndReady()) {
                    auto soon = std::min(deadline, Clock::now() + std::chrono::milliseconds(50));
                    if (!pumpUntil(soon, [&] { return openAndReady(); }) && stopped) return false;
                    if (Clock::now() >= deadline) return openAndReady();
                }
                return true;
            case PeerStep::WaitClose:
                return pumpUntil(deadline, [&] { return peer.opens > 0 && !lineOpen(); });
            case PeerStep::Send:
                return sendBytes(step);
            case PeerStep::Expect:
                return expectBytes(step.bytes);
            case PeerStep::Type:
                keyboard.type(step.bytes);
                return true;
            case PeerStep::HangUp:
                closeMaster();
                return true;
            case PeerStep::Pause:
                pumpUntil(Clock::now() + step.gap, [] { return false; });
                return !stopped;
        }
        return false;
    }

    void run(const std::vector<PeerStep>& script) {
        for (std::size_t i = 0; i < script.size(); ++i) {
            if (!play(script[i])) {
                peer.problems.push_back("step " + std::to_string(i + 1) + " (" +
                                        describe(script[i]) + ") did not come about");
                closeMaster();  // a program still waiting on the line fails out instead
                break;
            }
        }
        keyboard.close();
        if (!pumpUntil(Clock::now() + END_LIMIT, [] { return false; }) && !stopped) {
            peer.problems.push_back("the program did not end");
            closeMaster();
            pumpUntil(Clock::now() + END_LIMIT, [] { return false; });
        }
    }
};

}  // namespace

PeerStep waitOpen() {
    return {PeerStep::WaitOpen, ""};
}
PeerStep waitClose() {
    return {PeerStep::WaitClose, ""};
}
PeerStep send(const std::string& data) {
    return {PeerStep::Send, data};
}
PeerStep sendPaced(const std::string& data, int chunk, std::chrono::milliseconds gap) {
    return {PeerStep::Send, data, chunk, gap};
}
PeerStep expect(const std::string& data) {
    return {PeerStep::Expect, data};
}
PeerStep typeKeys(const std::string& keys) {
    return {PeerStep::Type, keys};
}
PeerStep hangUp() {
    return {PeerStep::HangUp, ""};
}
PeerStep pauseFor(std::chrono::milliseconds time) {
    return {PeerStep::Pause, "", 0, time};
}

std::string bytes(std::initializer_list<int> values) {
    std::string data;
    for (int value : values)
        data += static_cast<char>(value);
    return data;
}

CalculatorPeer::CalculatorPeer() {
    char name[256];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    int packet = 1;
    if (ioctl(master, TIOCPKT, &packet) != 0) throw std::runtime_error("TIOCPKT");
    // Reads never block: a drain may have taken what an earlier poll announced.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    if (pipe2(stopPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, name, IN_OPEN | IN_CLOSE) < 0) {
        throw std::runtime_error("inotify");
    }
    devicePath = name;
    setenv("PONTECALC_PORT", devicePath.c_str(), 1);
}

CalculatorPeer::~CalculatorPeer() {
    finish();
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
    close(watch);
    close(stopPipe[0]);
    close(stopPipe[1]);
    unsetenv("PONTECALC_PORT");
}

void CalculatorPeer::start(std::vector<PeerStep> script, ScriptedKeyboard& keyboard) {
    thread = std::thread([this, script = std::move(script), &keyboard] {
        PeerRun run{*this, keyboard};
        run.run(script);
    });
}

void CalculatorPeer::finish() {
    if (!thread.joinable()) return;
    char stop = 1;
    if (write(stopPipe[1], &stop, 1) != 1) throw std::runtime_error("stop");
    thread.join();
}

int runWithPeer(CalculatorPeer& peer, const std::string& initialKeys, std::vector<PeerStep> script,
                const std::vector<std::string>& arguments) {
    ScriptedKeyboard keyboard;
    keyboard.type(initialKeys);
    peer.start(std::move(script), keyboard);
    int status = runProgram(arguments, keyboard);
    peer.finish();
    return status;
}

std::string headerFor(int length) {
    Bytes header = calculatorHeader(0, length, false);
    return std::string(header.begin(), header.end());
}

std::string blockOf(int length, int seed) {
    std::string block;
    for (int i = 0; i < length; ++i)
        block += static_cast<char>((i * seed + 3) % 256);
    return block;
}

std::vector<PeerStep> operator+(std::vector<PeerStep> first, const std::vector<PeerStep>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

std::vector<PeerStep> goodTransferTyping(const std::string& block, const std::string& typed) {
    return {
        waitOpen(),  send(START), expect(READY), send(headerFor(static_cast<int>(block.size()))),
        expect(ACK), send(block), expect(ACK),   typeKeys(typed),
        waitClose()};
}

std::vector<PeerStep> goodTransfer(const std::string& block, const std::string& name) {
    return goodTransferTyping(block, name + ENTER);
}

int rowWith(const std::string& text, int column) {
    for (int row = SCREEN_ROWS; row >= 1; --row) {
        if (findColumn(row, text) == column) return row;
    }
    return 0;
}

std::string at(int column, const std::string& text) {
    return std::string(column - 1, ' ') + text;
}
