// The waits on Linux: poll() on the keyboard's descriptor and the serial line's.
#include "platform/wait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr short GONE_EVENTS = POLLHUP | POLLERR | POLLNVAL;

}  // namespace

SourceState waitForSource(const WaitSource& source, int timeoutMs) {
    pollfd entry{source.fd, POLLIN, 0};
    int ready = poll(&entry, source.valid() ? 1 : 0, timeoutMs);
    if (ready < 0 && errno == EINTR) return SourceState::Signalled;
    if (ready <= 0) return SourceState::TimedOut;
    // A terminal that hung up can stay readable for ever without giving a byte: Gone tells the
    // caller to read what is left and then stop watching it.
    return (entry.revents & GONE_EVENTS) != 0 ? SourceState::Gone : SourceState::Ready;
}

long readSource(const WaitSource& source, char* buffer, std::size_t size) {
    if (!source.valid()) return -1;
    pollfd entry{source.fd, POLLIN, 0};
    if (poll(&entry, 1, 0) <= 0) return 0;
    ssize_t count = read(source.fd, buffer, size);
    if (count > 0) return count;
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
    return -1;
}
