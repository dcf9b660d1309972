// The far end of a serial line for the Windows tests: a pseudo-terminal whose device is linked at
// a given path (the wine prefix maps a COM port to it). `echo` sends back every byte it gets;
// `hangup` hangs the line up as soon as the first byte comes. Runs until it is killed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[2], "echo") != 0 && std::strcmp(argv[2], "hangup") != 0)) {
        std::fprintf(stderr, "usage: pty_peer LINK echo|hangup\n");
        return 2;
    }
    const std::string link = argv[1];
    const bool hangUp = std::strcmp(argv[2], "hangup") == 0;
    int master = -1;
    int device = -1;
    char name[256];
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &device, name, &raw, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    // The peer keeps its own descriptor of the device, so the line lives on between the opens
    // and closes of the program under test.
    unlink(link.c_str());
    if (symlink(name, link.c_str()) != 0) {
        std::perror("symlink");
        return 1;
    }
    std::printf("%s\n", name);
    std::fflush(stdout);
    for (;;) {
        unsigned char buffer[4096];
        ssize_t count = read(master, buffer, sizeof buffer);
        if (count <= 0) {
            pollfd entry{master, POLLIN, 0};
            poll(&entry, 1, 50);  // the device is closed on the far side for the moment
            continue;
        }
        if (hangUp) {
            close(master);
            close(device);
            pause();
        }
        for (ssize_t done = 0; done < count;) {
            ssize_t written = write(master, buffer + done, static_cast<std::size_t>(count - done));
            if (written > 0) done += written;
        }
    }
}
