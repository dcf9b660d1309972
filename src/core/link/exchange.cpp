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
    if (!due()) return;
    lastReport = clock();
    reported = true;
    report(done);
}

void waitForStart() {
    while (readLinkByte() != LINK_START) {
    }
}

TransferHeader readHeader() {
    TransferHeader header{};
    for (std::uint8_t& byte : header)
        byte = static_cast<std::uint8_t>(readLinkByte());
    return header;
}

void readBlock(std::int16_t* block, int length, ProgressPacer& progress) {
    for (int i = 0; i < length; ++i) {
        progress.offer(i);
        block[i] = static_cast<std::int16_t>(readLinkByte());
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
