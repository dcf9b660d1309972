// The serial line to the calculator on POSIX termios: opened exclusively, raw at 9600 baud 8N2,
// read through poll() together with the keyboard, closed with the device's own settings put back;
// and the 40-byte transfer header with its checksum.
#include "link/link_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "shell/shell.h"

namespace {

constexpr const char* DEFAULT_LINK_DEVICE = "/dev/ttyS1";
constexpr int HEADER_FILL = 255;
constexpr int HEADER_FILL_FIRST = 8;
constexpr int HEADER_FILL_LAST = 38;
constexpr std::size_t MAX_LISTED_DEVICES = 8;
constexpr int QUICK_WAIT_MS = 10;

// Everything the open line holds; closeLinkPort gives each part back in reverse order.
struct LinkLine {
    int fd = -1;
    std::string device;  // as the file system names it
    bool locked = false;
    bool exclusive = false;
    bool settingsSaved = false;
    termios savedSettings{};
    // A read or write failed, or the user broke the transfer off: what is still queued for the
    // calculator is discarded at the close instead of waited for.
    bool failed = false;
    // Bytes already taken from the device and not yet handed out, oldest first.
    std::vector<std::uint8_t> waiting;
    std::size_t nextWaiting = 0;
};

LinkLine line;

std::string deviceText() {
    return utf8ToCp437(line.device);
}

// Marks the line as broken and hands the failure to the policy.
void lineFailure(const std::string& what) {
    line.failed = true;
    handleFailure(what);
}

void lineSystemError(const std::string& what) {
    line.failed = true;
    handleSystemError(what);
}

// A serial port of the 8250 family exists as a device node even without its hardware; the kernel
// then reports the port type 0 ("unknown"). Those are left out of the suggestions.
bool serialHardwarePresent(const std::string& name) {
    std::ifstream type("/sys/class/tty/" + name + "/type");
    int portType = -1;
    if (!(type >> portType)) return true;
    return portType != 0;
}

std::string presentSerialDevices() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
        std::string name = entry.path().filename().string();
        bool serial = name.rfind("ttyS", 0) == 0 || name.rfind("ttyUSB", 0) == 0 ||
                      name.rfind("ttyACM", 0) == 0;
        if (serial && serialHardwarePresent(name)) names.push_back("/dev/" + name);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < MAX_LISTED_DEVICES; ++i) {
        text += (i == 0 ? "" : ", ") + names[i];
    }
    if (names.size() > MAX_LISTED_DEVICES) text += ", ...";
    return text;
}

void reportOpenFailure(int openError) {
    if (openError == EBUSY) {
        lineFailure("linea " + deviceText() + " in uso da un altro programma");
        return;
    }
    std::string what = "impossibile aprire " + deviceText() + ": " + systemReason(openError);
    bool defaultDevice =
        std::getenv("PONTECALC_PORT") == nullptr || *std::getenv("PONTECALC_PORT") == '\0';
    bool missing =
        openError == ENOENT || openError == ENXIO || openError == ENODEV || openError == EIO;
    if (defaultDevice && missing) {
        std::string present = presentSerialDevices();
        what += present.empty() ? ". Nessuna linea seriale presente"
                                : ". Linee seriali presenti: " + present;
        what += ". PONTECALC_PORT sceglie un'altra linea";
    }
    lineFailure(what);
}

termios rawLineSettings(const termios& current) {
    termios settings = current;
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                               ICRNL | IXON | IXOFF | IXANY | INPCK | IGNPAR);
    settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CRTSCTS);
    settings.c_cflag |= CS8 | CSTOPB | CREAD | CLOCAL;
    // One byte makes a read complete; with O_NONBLOCK an empty line gives EAGAIN, so a read of
    // 0 bytes can only mean the device has gone.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    return settings;
}

bool settingsTaken(const termios& wanted, const termios& actual) {
    const tcflag_t inputBits =
        IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK;
    const tcflag_t controlBits = CSIZE | PARENB | CSTOPB | CREAD | CLOCAL | CRTSCTS;
    const tcflag_t localBits = ECHO | ICANON | ISIG | IEXTEN;
    return (actual.c_iflag & inputBits) == (wanted.c_iflag & inputBits) &&
           (actual.c_oflag & OPOST) == (wanted.c_oflag & OPOST) &&
           (actual.c_cflag & controlBits) == (wanted.c_cflag & controlBits) &&
           (actual.c_lflag & localBits) == (wanted.c_lflag & localBits) &&
           cfgetispeed(&actual) == B9600 && cfgetospeed(&actual) == B9600 &&
           actual.c_cc[VMIN] == wanted.c_cc[VMIN] && actual.c_cc[VTIME] == wanted.c_cc[VTIME];
}

// Closes the line again unless the open went through to its end.
struct OpenAttempt {
    bool finished = false;
    ~OpenAttempt() {
        if (!finished) closeLinkPort();
    }
};

bool acquireLine() {
    line.device = linkDevicePath();
    line.fd = open(line.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.fd < 0) {
        reportOpenFailure(errno);
        return false;
    }
    if (!isatty(line.fd)) {
        lineFailure("impossibile usare " + deviceText() + ": non \x8A una linea seriale");
        return false;
    }
    if (flock(line.fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            lineFailure("linea " + deviceText() + " in uso da un altro programma");
        } else {
            lineSystemError("impossibile riservare " + deviceText());
        }
        return false;
    }
    line.locked = true;
    if (ioctl(line.fd, TIOCEXCL) != 0) {
        lineSystemError("impossibile riservare " + deviceText());
        return false;
    }
    line.exclusive = true;
    return true;
}

bool configureLine() {
    if (tcgetattr(line.fd, &line.savedSettings) != 0) {
        lineSystemError("impossibile leggere le impostazioni di " + deviceText());
        return false;
    }
    line.settingsSaved = true;
    termios wanted = rawLineSettings(line.savedSettings);
    if (tcsetattr(line.fd, TCSANOW, &wanted) != 0) {
        lineSystemError("impossibile impostare " + deviceText());
        return false;
    }
    termios actual{};
    if (tcgetattr(line.fd, &actual) != 0) {
        lineSystemError("impossibile leggere le impostazioni di " + deviceText());
        return false;
    }
    if (!settingsTaken(wanted, actual)) {
        lineFailure(deviceText() + " non accetta 9600 baud, 8 bit, nessuna parit\x85, 2 stop");
        return false;
    }
    // A pseudo-terminal has no modem lines; that is no fault.
    int modemLines = TIOCM_DTR | TIOCM_RTS;
    if (ioctl(line.fd, TIOCMBIS, &modemLines) != 0 && errno != ENOTTY && errno != EINVAL) {
        lineSystemError("impossibile attivare DTR e RTS su " + deviceText());
        return false;
    }
    // Last of all, so nothing that waited on the line before the open can slip in.
    if (tcflush(line.fd, TCIFLUSH) != 0) {
        lineSystemError("impossibile svuotare " + deviceText());
        return false;
    }
    return true;
}

bool fillWaitingBytes() {
    std::uint8_t buffer[256];
    ssize_t count = read(line.fd, buffer, sizeof buffer);
    if (count > 0) {
        line.waiting.assign(buffer, buffer + count);
        line.nextWaiting = 0;
        return true;
    }
    if (count == 0) {
        lineFailure("linea " + deviceText() + " interrotta");
    } else if (errno != EAGAIN && errno != EINTR) {
        lineSystemError("linea " + deviceText() + " interrotta");
    }
    return false;
}

// Escape typed so far breaks the transfer off.
void checkBreakOff() {
    if (takeEscapeKey()) {
        line.failed = true;
        throw LinkInterrupted{};
    }
}

// Blocks until the device reports one of the events or a key comes. Escape breaks the transfer
// off; a hang-up or an error of the device is a failure.
void waitForLine(short events) {
    checkBreakOff();
    InputWait wait = waitForKeyOrDevice(line.fd, events, -1);
    if (wait.keyReady) checkBreakOff();
    if ((wait.deviceEvents & events) != 0) return;
    if ((wait.deviceEvents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        lineFailure("linea " + deviceText() + " interrotta");
    }
}

// Inside a block the next byte is a line time away. Waiting for it on the line alone, briefly,
// spares a repaint of the whole screen for every byte; the progress line paints itself, and a
// longer silence falls through to the wait that paints and watches the keyboard.
bool nextByteComesSoon() {
    pollfd entry{line.fd, POLLIN, 0};
    return poll(&entry, 1, QUICK_WAIT_MS) > 0 && (entry.revents & POLLIN) != 0;
}

void requireOpenLine() {
    if (line.fd < 0) handleFailure("la linea seriale non \x8A aperta");
}

}  // namespace

TransferHeader buildHeader(int slotNumber, int length) {
    TransferHeader header{};
    header[0] = HEADER_MARK;
    header[1] = 'P';
    header[2] = static_cast<std::uint8_t>('1' + slotNumber);
    header[3] = 0;
    header[4] = static_cast<std::uint8_t>(length / 256);
    header[5] = static_cast<std::uint8_t>(length % 256);
    header[6] = 0;
    header[7] = 0;
    for (int i = HEADER_FILL_FIRST; i <= HEADER_FILL_LAST; ++i)
        header[i] = HEADER_FILL;
    int sum = 0;
    for (int i = 0; i < HEADER_SIZE - 1; ++i)
        sum += header[i];
    int checksum = HEADER_SUM - sum % 256;
    if (checksum < 0) checksum += 256;
    header[HEADER_SIZE - 1] = static_cast<std::uint8_t>(checksum);
    return header;
}

bool headerChecksumOk(const TransferHeader& header) {
    int running = 0;
    for (std::uint8_t byte : header)
        running = (running + byte) % 256;
    return running == HEADER_SUM;
}

int blockLength(const TransferHeader& header) {
    return header[4] * 256 + header[5];
}

std::string linkDevicePath() {
    const char* chosen = std::getenv("PONTECALC_PORT");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return DEFAULT_LINK_DEVICE;
}

void openLinkPort() {
    if (line.fd >= 0) return;
    line = LinkLine{};
    OpenAttempt attempt;
    if (!acquireLine() || !configureLine()) return;
    attempt.finished = true;
}

void closeLinkPort() {
    if (line.fd < 0) {
        line = LinkLine{};
        return;
    }
    // After a failure or a break-off the device may be dead: queued output is dropped rather
    // than waited for. After a normal end the last answer must leave the wire before the old
    // settings (perhaps another speed) come back.
    bool discardOutput = line.failed || std::uncaught_exceptions() > 0;
    if (discardOutput) {
        tcflush(line.fd, TCOFLUSH);
    } else {
        tcdrain(line.fd);
    }
    tcflush(line.fd, TCIFLUSH);
    if (line.settingsSaved) tcsetattr(line.fd, TCSANOW, &line.savedSettings);
    if (line.exclusive) ioctl(line.fd, TIOCNXCL);
    if (line.locked) flock(line.fd, LOCK_UN);
    close(line.fd);
    line = LinkLine{};
}

bool linkPortOpen() {
    return line.fd >= 0;
}

int readLinkByte() {
    requireOpenLine();
    for (;;) {
        checkBreakOff();
        if (line.nextWaiting < line.waiting.size()) return line.waiting[line.nextWaiting++];
        if (fillWaitingBytes()) continue;
        if (line.failed) return 0;
        if (nextByteComesSoon()) continue;
        waitForLine(POLLIN);
        if (line.failed) return 0;
    }
}

int readReply() {
    return readLinkByte();
}

void writeLinkByte(std::uint8_t byte) {
    requireOpenLine();
    for (;;) {
        ssize_t count = write(line.fd, &byte, 1);
        if (count == 1) return;
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno != EAGAIN) {
            lineSystemError("errore di scrittura su " + deviceText());
            return;
        }
        waitForLine(POLLOUT);
        if (line.failed) return;
    }
}

int linkOutputQueued() {
    int queued = 0;
    if (line.fd < 0 || ioctl(line.fd, TIOCOUTQ, &queued) != 0) return 0;
    return queued;
}

void waitWhileLinkSends(int timeoutMs) {
    requireOpenLine();
    checkBreakOff();
    InputWait wait = waitForKeyOrDevice(line.fd, 0, timeoutMs);
    if (wait.keyReady) checkBreakOff();
    if ((wait.deviceEvents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        lineFailure("linea " + deviceText() + " interrotta");
    }
}
