// The Linux forms of the platform's handles: a wait source is a file descriptor.
#pragma once

struct WaitSource {
    int fd = -1;
    bool valid() const { return fd >= 0; }
};
