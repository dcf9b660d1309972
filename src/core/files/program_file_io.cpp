// Program files on disk: the save's write beside the target and rename over it, the load's read
// of the whole file before the slot is touched, and the names of the program files in a directory.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/cp437.h"
#include "core/files/program_file.h"
#include "platform/failure.h"

namespace {

// Owns an open file descriptor and closes it on every way out.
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

// Owns an open directory stream.
struct DirectoryStream {
    DIR* stream = nullptr;
    explicit DirectoryStream(DIR* opened) : stream(opened) {}
    ~DirectoryStream() {
        if (stream != nullptr) closedir(stream);
    }
    DirectoryStream(const DirectoryStream&) = delete;
    DirectoryStream& operator=(const DirectoryStream&) = delete;
};

// The save's temporary file beside its target. Unless it has been renamed into place it is
// removed on every way out, so a failed save leaves nothing behind.
struct TemporaryFile {
    std::string path;
    FileDescriptor file;
    bool renamed = false;
    ~TemporaryFile() {
        if (!path.empty() && !renamed) unlink(path.c_str());
    }
};

// A name as the Linux file system knows it: UTF-8. A NUL byte would cut the path short, so such
// a name is refused rather than quietly turned into another one.
std::string diskPath(const std::string& fileName, const char* action) {
    std::string path = cp437ToUtf8(fileName);
    if (path.find('\0') != std::string::npos) {
        errno = EINVAL;
        handleSystemError(std::string("impossibile ") + action + " " + fileName);
    }
    return path;
}

// The directory part of a path, "." when it has none.
std::string directoryOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string lowerCased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return lowerCased(a) == lowerCased(b);
}

bool hasProgramFileExtension(const std::string& name) {
    std::size_t size = std::char_traits<char>::length(PROGRAM_FILE_EXTENSION);
    return name.size() >= size &&
           lowerCased(name.substr(name.size() - size)) == PROGRAM_FILE_EXTENSION;
}

bool isRegularFile(int directoryFd, const char* name) {
    struct stat status;
    return fstatat(directoryFd, name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

// Collects the names of the regular files in a directory that the test accepts, in the file
// system's own form. False, with errno set, when the directory cannot be read.
template <typename Accept>
bool collectRegularFiles(const std::string& directory, Accept accept,
                         std::vector<std::string>& names) {
    DirectoryStream listing(opendir(directory.c_str()));
    if (listing.stream == nullptr) return false;
    for (;;) {
        errno = 0;
        dirent* entry = readdir(listing.stream);
        if (entry == nullptr) return errno == 0;
        std::string name = entry->d_name;
        if (accept(name) && isRegularFile(dirfd(listing.stream), entry->d_name)) {
            names.push_back(name);
        }
    }
}

bool beforeIgnoringCase(const std::string& a, const std::string& b) {
    std::string lowerA = lowerCased(a);
    std::string lowerB = lowerCased(b);
    return lowerA != lowerB ? lowerA < lowerB : a < b;
}

void writeAll(int fd, const std::string& text, const std::string& fileName) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) handleSystemError("impossibile scrivere " + fileName);
        done += static_cast<std::size_t>(written);
    }
}

// Creates a fresh file beside the target, with the mode a new file gets (0666 less the umask).
void createTemporaryFile(TemporaryFile& temporary, const std::string& path,
                         const std::string& fileName) {
    std::string stem = directoryOf(path) + "/.pontecalc-" + std::to_string(getpid()) + "-";
    for (int attempt = 0;; ++attempt) {
        temporary.path = stem + std::to_string(attempt) + ".tmp";
        temporary.file.fd =
            open(temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temporary.file.fd >= 0) return;
        if (errno != EEXIST || attempt >= 100) {
            temporary.path.clear();  // nothing was created, so nothing is to be removed
            handleSystemError("impossibile creare " + fileName);
        }
    }
}

// A file that is replaced keeps its permissions; a new one gets those of any new file.
void keepPermissions(const TemporaryFile& temporary, const std::string& path,
                     const std::string& fileName) {
    struct stat old;
    if (stat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
    if (fchmod(temporary.file.fd, old.st_mode & 07777) != 0) {
        handleSystemError("impossibile scrivere " + fileName);
    }
}

// After the rename the new name must reach the disk too; the save has already succeeded, so a
// failure here is not reported.
void flushDirectory(const std::string& directory) {
    FileDescriptor entry(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (entry.fd >= 0) fsync(entry.fd);
}

// Opens the exact name, or else the one regular file of its directory whose name matches it
// ignoring letter case; `openedName` becomes the name of the file opened, as screen text.
FileDescriptor openProgramFile(const std::string& path, const std::string& fileName,
                               std::string& openedName) {
    constexpr int FLAGS = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    openedName = fileName;
    FileDescriptor file(open(path.c_str(), FLAGS));
    if (file.fd >= 0) return file;
    int openError = errno;
    std::vector<std::string> matches;
    std::string base = baseNameOf(path);
    auto matching = [&](const std::string& name) { return sameIgnoringCase(name, base); };
    if (openError != ENOENT || !collectRegularFiles(directoryOf(path), matching, matches) ||
        matches.empty()) {
        errno = openError;
        handleSystemError("impossibile aprire " + fileName);
    }
    std::sort(matches.begin(), matches.end());
    if (matches.size() > 1) {
        std::string names;
        for (const std::string& name : matches) {
            names += (names.empty() ? "" : ", ") + utf8ToCp437(name);
        }
        handleFailure("impossibile aprire " + fileName + ": nome ambiguo (" + names + ")");
    }
    std::string matchPath = path.substr(0, path.size() - base.size()) + matches.front();
    openedName = utf8ToCp437(matchPath);
    FileDescriptor match(open(matchPath.c_str(), FLAGS));
    if (match.fd < 0) handleSystemError("impossibile aprire " + openedName);
    return match;
}

// The whole content of an open file, refused when it is no regular file or too large to be one.
std::string readWhole(const FileDescriptor& file, const std::string& fileName) {
    struct stat status;
    if (fstat(file.fd, &status) != 0) handleSystemError("impossibile leggere " + fileName);
    if (S_ISDIR(status.st_mode)) {
        errno = EISDIR;
        handleSystemError("impossibile leggere " + fileName);
    }
    if (!S_ISREG(status.st_mode)) handleFailure(fileName + ": non \x8A un file normale");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t count = read(file.fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) handleSystemError("impossibile leggere " + fileName);
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
        if (bytes.size() > PROGRAM_FILE_MAX_BYTES) {
            handleFailure(fileName + ": file troppo grande per un programma");
        }
    }
}

}  // namespace

void writeProgramFile(const ProgramSlot& slot) {
    std::string fileName = slot.name + PROGRAM_FILE_EXTENSION;
    std::string path = diskPath(fileName, "creare");
    std::string text = programFileText(slot);
    TemporaryFile temporary;
    createTemporaryFile(temporary, path, fileName);
    keepPermissions(temporary, path, fileName);
    writeAll(temporary.file.fd, text, fileName);
    if (fsync(temporary.file.fd) != 0) handleSystemError("impossibile scrivere " + fileName);
    if (!temporary.file.closeNow()) handleSystemError("impossibile scrivere " + fileName);
    if (rename(temporary.path.c_str(), path.c_str()) != 0) {
        handleSystemError("impossibile scrivere " + fileName);
    }
    temporary.renamed = true;
    flushDirectory(directoryOf(path));
}

void loadProgramFile(const std::string& name, ProgramSlot& slot) {
    std::string fileName = name + PROGRAM_FILE_EXTENSION;
    std::string openedName;
    FileDescriptor file = openProgramFile(diskPath(fileName, "aprire"), fileName, openedName);
    std::string bytes = readWhole(file, openedName);
    ProgramFileReading reading = readProgramFile(bytes);
    if (!reading.valid) {
        handleFailure(openedName + ", riga " + std::to_string(reading.problemLine) + ": " +
                      reading.problem);
    }
    storeProgramFile(reading, name, slot);
}

std::vector<std::string> programFileNames() {
    std::vector<std::string> names;
    if (!collectRegularFiles(".", hasProgramFileExtension, names)) {
        handleSystemError("impossibile leggere la directory di lavoro");
    }
    std::sort(names.begin(), names.end(), beforeIgnoringCase);
    for (std::string& name : names)
        name = utf8ToCp437(name);
    return names;
}
