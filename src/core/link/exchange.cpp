// The exchange steps of receive and transmit.
#include "core/link/exchange.h"

#include <algorithm>
#include <utility>

ProgressPacer::ProgressPacer(std::function<void(int done)> reportCount, Clock readClock)
    : report(std::move(reportCount)), clock(std::move(readClock)) {}

bool ProgressPacer::due() const {
    return !reported ||
           clock() - lastReport >= std::chrono::milliseconds(PROGRESS_REDRAW_MS);
}

void ProgressPacer::offer(int done) {
    if (!due()) {
        held = done;
        return;
    }
    lastReport = clock();
    reported = true;
    held = -1;
    report(done);
}

int ProgressPacer::millisecondsUntilDue() const {
    if (due()) return 0;
    auto left = std::chrono::milliseconds(PROGRESS_REDRAW_MS) - (clock() - lastReport);
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void ProgressPacer::reportHeldWhenDue() {
    if (holding() && due()) offer(held);
}

void waitForStart() {
    while (readLinkByte() != LINK_START) {
    }
}

int sendStartUntilAnswered() {
    using Clock = std::chrono::steady_clock;
    // The repeats keep their rhythm from the first start byte, whatever a write or a wake cost.
    for (auto repeatAt = Clock::now();;) {
        writeLinkByte(LINK_START);
        repeatAt += std::chrono::milliseconds(START_REPEAT_MS);
        for (Clock::time_point now; (now = Clock::now()) < repeatAt;) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(repeatAt - now);
            if (linkByteWaiting(static_cast<int>(left.count()))) return readReply();
        }
    }
}

TransferHeader readHeader() {
    TransferHeader header{};
    for (std::uint8_t& byte : header)
        byte = static_cast<std::uint8_t>(readLinkByte());
    return header;
}

namespace {

// The next byte of a block; a count held back meanwhile is drawn once its interval ends.
int readBlockByte(ProgressPacer& progress) {
    while (progress.holding() && !linkByteWaiting(progress.millisecondsUntilDue())) {
        progress.reportHeldWhenDue();
    }
    return readLinkByte();
}

}  // namespace

void readBlock(std::int16_t* block, int length, ProgressPacer& progress) {
    for (int i = 0; i < length; ++i) {
        progress.offer(i);
        block[i] = static_cast<std::int16_t>(readBlockByte(progress));
    }
}

void sendBlock(const std::int16_t* values, int length, ProgressPacer& progress) {
    for (int i = 0; i < length; ++i) {
        if (progress.due()) progress.offer(std::max(0, i - linkOutputQueued()));
        writeLinkByte(static_cast<std::uint8_t>(values[i]));
    }
    for (int queued; (queued = linkOutputQueued()) > 0;) {
        progress.offer(length - queued);
        waitWhileLinkSends(PROGRESS_REDRAW_MS);
    }
}
