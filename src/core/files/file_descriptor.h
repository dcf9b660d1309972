// An open POSIX file descriptor owned for its lifetime: closed on every way out.
#pragma once

#include <unistd.h>

struct FileDescriptor {
    int fd = -1;
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // Closes now and says whether that went well: for a file just written, a failing close can
    // be the first news of a lost write.
    bool closeNow() {
        int descriptor = fd;
        fd = -1;
        return ::close(descriptor) == 0;
    }
};
