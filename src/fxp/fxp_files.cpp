// fxp's files on a POSIX system: whole reads, atomic writes, and program blocks in the program
// file form through the same reader and writer as the menu program's load and save.
#include "fxp/fxp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include "platform/cp437.h"
#include "core/files/program_file.h"

namespace {

// Owns an open file descriptor. Paths here are the command line's own bytes, which the
// platform's file calls (made for code page 437 names) could not all carry.
struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // Closes now: for a file just written, a failing close can be the first news of a lost write.
    bool closeNow() {
        int descriptor = fd;
        fd = -1;
        return ::close(descriptor) == 0;
    }
};

// The temporary file being written, for the signal handler to remove: a copy of its path that
// the handler can read at any moment, empty while there is none.
char pendingTemporary[4096];
volatile std::sig_atomic_t temporaryPending = 0;

void forgetPending() {
    temporaryPending = 0;
}

void rememberPending(const std::string& path) {
    forgetPending();
    if (path.size() >= sizeof pendingTemporary) return;
    std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
    temporaryPending = 1;
}

// Removes the temporary file, then ends as the signal would have ended the program.
void removePendingAndEnd(int signalNumber) {
    if (temporaryPending) unlink(pendingTemporary);
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// A temporary file beside the output, removed on every way out unless it was put in place.
struct TemporaryFile {
    std::string path;
    bool kept = false;
    ~TemporaryFile() {
        forgetPending();
        if (!path.empty() && !kept) unlink(path.c_str());
    }
};

std::string systemReason() {
    return std::strerror(errno);
}

std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool readAll(int fd, std::size_t maxBytes, std::string& bytes, std::string& error) {
    char buffer[65536];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            error = systemReason();
            return false;
        }
        if (count == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > maxBytes) {
            error = "more than " + std::to_string(maxBytes) + " bytes, too large for a program";
            return false;
        }
    }
}

// After the rename the new name must reach the disk too. The file is already in place, so a
// failure here is not reported.
void flushDirectory(const std::string& directory) {
    FileDescriptor entry(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (entry.fd >= 0) fsync(entry.fd);
}

bool createTemporary(const std::string& path, TemporaryFile& temporary, int& fd) {
    std::string stem = directoryOf(path) + "/.fxp-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.path = stem + std::to_string(attempt) + ".tmp";
        rememberPending(temporary.path);
        fd = open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return true;
        forgetPending();
        if (errno != EEXIST) break;
    }
    temporary.path.clear();
    return false;
}

// Puts the finished temporary file in place. Refusing to replace, it is linked under the new
// name, which fails when the name exists; a file system without links gets a check and a rename.
bool putInPlace(TemporaryFile& temporary, const std::string& path, Overwrite overwrite,
                std::string& error) {
    if (overwrite == Overwrite::Refuse) {
        if (link(temporary.path.c_str(), path.c_str()) == 0) return true;
        if (errno == EEXIST) {
            error = "the file exists (--force replaces it)";
            return false;
        }
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) {
            error = systemReason();
            return false;
        }
        struct stat existing;
        if (lstat(path.c_str(), &existing) == 0) {
            error = "the file exists (--force replaces it)";
            return false;
        }
    }
    if (rename(temporary.path.c_str(), path.c_str()) != 0) {
        error = systemReason();
        return false;
    }
    temporary.kept = true;
    return true;
}

}  // namespace

void removeTemporaryFilesOnSignals() {
    struct sigaction action {};
    action.sa_handler = removePendingAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaction(signalNumber, &action, nullptr);
    }
}

bool readInput(const std::string& path, std::size_t maxBytes, std::string& bytes,
               std::string& error) {
    bytes.clear();
    if (path == STANDARD_STREAM) return readAll(STDIN_FILENO, maxBytes, bytes, error);
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) {
        error = systemReason();
        return false;
    }
    struct stat status;
    if (fstat(file.fd, &status) != 0) {
        error = systemReason();
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    return readAll(file.fd, maxBytes, bytes, error);
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, Overwrite overwrite,
                         std::string& error) {
    struct stat existing;
    bool exists = lstat(path.c_str(), &existing) == 0;
    if (exists && overwrite == Overwrite::Refuse) {
        error = "the file exists (--force replaces it)";
        return false;
    }
    if (exists && S_ISDIR(existing.st_mode)) {
        error = std::strerror(EISDIR);
        return false;
    }
    TemporaryFile temporary;
    int fd = -1;
    if (!createTemporary(path, temporary, fd)) {
        error = "cannot create a file in " + directoryOf(path) + ": " + systemReason();
        return false;
    }
    FileDescriptor file(fd);
    bool written = (!exists || !S_ISREG(existing.st_mode) ||
                    fchmod(file.fd, existing.st_mode & 07777) == 0) &&
                   writeAll(file.fd, bytes) && fsync(file.fd) == 0;
    if (!written || !file.closeNow()) {
        error = systemReason();
        return false;
    }
    if (!putInPlace(temporary, path, overwrite, error)) return false;
    flushDirectory(directoryOf(path));
    return true;
}

bool writeStandardOutput(std::string_view bytes, std::string& error) {
    if (writeAll(STDOUT_FILENO, bytes)) return true;
    error = "standard output: " + systemReason();
    return false;
}

bool writeOutput(const std::string& path, std::string_view bytes, Overwrite overwrite,
                 std::string& error) {
    if (path == STANDARD_STREAM) return writeStandardOutput(bytes, error);
    return writeFileAtomically(path, bytes, overwrite, error);
}

ProgramFileBlock programFileBlock(std::string_view fileBytes) {
    ProgramFileReading reading = readProgramFile(fileBytes);
    ProgramFileBlock result;
    if (!reading.valid) {
        result.problemLine = reading.problemLine;
        result.problem = cp437ToUtf8(reading.problem);
        return result;
    }
    std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(reading.length),
                                               reading.values.size());
    result.block.assign(reading.values.begin(), reading.values.begin() + static_cast<long>(length));
    result.valid = true;
    return result;
}

std::string programFileBytes(std::span<const std::int16_t> block) {
    // A slot is large; it lives on the heap.
    auto slot = std::make_unique<ProgramSlot>();
    std::size_t length = std::min<std::size_t>(block.size(), SLOT_CAPACITY);
    std::fill(std::begin(slot->values), std::end(slot->values), 0);
    std::copy_n(block.begin(), length, slot->values);
    slot->length = static_cast<int>(length);
    slot->state = Occupied;
    return programFileText(*slot);
}
