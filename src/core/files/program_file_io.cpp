// Program files on disk: the save's write beside the target and its replace over it, the load's
// read of the whole file before the slot is touched, and the names of the program files in a
// directory. Names stay code page 437 text; the platform speaks to the file system.
#include <algorithm>
#include <cerrno>
#include <string>

#include "core/files/program_file.h"
#include "platform/failure.h"
#include "platform/files.h"

namespace {

// The save's temporary file beside its target. Unless it has been renamed into place it is
// removed on every way out, so a failed save leaves nothing behind.
struct TemporaryFile {
    std::string path;
    FileHandle file;
    bool renamed = false;
    ~TemporaryFile() {
        if (file.isOpen()) file.closeNow();
        if (!path.empty() && !renamed) removeFile(path);
    }
};

// A NUL byte would cut the path short, so such a name is refused rather than quietly turned into
// another one.
void refuseNulInName(const std::string& fileName, const char* action) {
    if (fileName.find('\0') != std::string::npos) {
        errno = EINVAL;
        handleSystemError(std::string("impossibile ") + action + " " + fileName);
    }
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

// Collects the regular files of a directory whose names the test accepts. False, with errno set,
// when the directory cannot be read.
template <typename Accept>
bool collectRegularFiles(const std::string& directory, Accept accept,
                         std::vector<DirectoryEntry>& found) {
    std::vector<DirectoryEntry> all;
    if (!listRegularFiles(directory, all)) return false;
    for (DirectoryEntry& entry : all) {
        if (accept(entry.name)) found.push_back(std::move(entry));
    }
    return true;
}

// Names are ordered by their file system form, ignoring letter case first.
bool beforeIgnoringCase(const DirectoryEntry& a, const DirectoryEntry& b) {
    std::string lowerA = lowerCased(a.utf8Name);
    std::string lowerB = lowerCased(b.utf8Name);
    return lowerA != lowerB ? lowerA < lowerB : a.utf8Name < b.utf8Name;
}

bool beforeOnDisk(const DirectoryEntry& a, const DirectoryEntry& b) {
    return a.utf8Name < b.utf8Name;
}

// Creates a fresh file beside the target, with the mode a new file gets (0666 less the umask).
void createTemporaryFile(TemporaryFile& temporary, const std::string& path,
                         const std::string& fileName) {
    std::string stem =
        directoryOf(path) + "/.pontecalc-" + std::to_string(currentProcessId()) + "-";
    for (int attempt = 0;; ++attempt) {
        temporary.path = stem + std::to_string(attempt) + ".tmp";
        temporary.file = createNewFile(temporary.path);
        if (temporary.file.isOpen()) return;
        if (errno != EEXIST || attempt >= 100) {
            temporary.path.clear();  // nothing was created, so nothing is to be removed
            handleSystemError("impossibile creare " + fileName);
        }
    }
}

// A file that is replaced keeps its permissions and, where the program may give them, its owner
// and group; a new one gets those of any new file.
void keepOwnerAndPermissions(const TemporaryFile& temporary, const std::string& path,
                             const std::string& fileName) {
    if (!copyOwnerAndPermissions(path, temporary.file))
        handleSystemError("impossibile scrivere " + fileName);
}

// A name that is a symbolic link saves to the file it points to, so the link stays and its
// target gets the program.
std::string savedFilePath(const std::string& fileName) {
    std::string target;
    if (!followSymbolicLinks(fileName, target)) handleSystemError("impossibile creare " + fileName);
    return target;
}

// The save replaces the file by a rename, which the directory allows even where the file itself
// may not be written; so a file the user may not write is refused as an ordinary open for
// writing would refuse it.
void requireWritable(const std::string& path, const std::string& fileName) {
    if (!mayReplaceFile(path)) handleSystemError("impossibile creare " + fileName);
}

// Opens the exact name, or else the one regular file of its directory whose name matches it
// ignoring letter case; `openedName` becomes the name of the file opened, as screen text.
FileHandle openProgramFile(const std::string& fileName, std::string& openedName) {
    const std::string& path = fileName;
    openedName = fileName;
    FileHandle file = openFileForReading(path);
    if (file.isOpen()) return file;
    int openError = errno;
    std::vector<DirectoryEntry> matches;
    std::string base = baseNameOf(path);
    auto matching = [&](const std::string& name) { return sameIgnoringCase(name, base); };
    if (openError != ENOENT || !collectRegularFiles(directoryOf(path), matching, matches) ||
        matches.empty()) {
        errno = openError;
        handleSystemError("impossibile aprire " + fileName);
    }
    std::sort(matches.begin(), matches.end(), beforeOnDisk);
    if (matches.size() > 1) {
        std::string names;
        for (const DirectoryEntry& match : matches) {
            names += (names.empty() ? "" : ", ") + match.name;
        }
        handleFailure("impossibile aprire " + fileName + ": nome ambiguo (" + names + ")");
    }
    std::string matchPath = path.substr(0, path.size() - base.size()) + matches.front().name;
    openedName = matchPath;
    FileHandle match = openFileForReading(matchPath);
    if (!match.isOpen()) handleSystemError("impossibile aprire " + openedName);
    return match;
}

// The whole content of an open file, refused when it is no regular file or too large to be one.
std::string readWhole(const FileHandle& file, const std::string& fileName) {
    FileKind kind;
    if (!fileKindOf(file, kind)) handleSystemError("impossibile leggere " + fileName);
    if (kind == FileKind::Directory) {
        errno = EISDIR;
        handleSystemError("impossibile leggere " + fileName);
    }
    if (kind != FileKind::Regular) handleFailure(fileName + ": non \x8A un file normale");
    std::string bytes;
    char buffer[65536];
    for (;;) {
        long count = readFromFile(file, buffer, sizeof buffer);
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
    refuseNulInName(fileName, "creare");
    std::string path = savedFilePath(fileName);
    requireWritable(path, fileName);
    std::string text = programFileText(slot);
    TemporaryFile temporary;
    createTemporaryFile(temporary, path, fileName);
    keepOwnerAndPermissions(temporary, path, fileName);
    if (!writeToFile(temporary.file, text.data(), text.size()) ||
        !flushFileToDisk(temporary.file) || !temporary.file.closeNow() ||
        !replaceFile(temporary.path, path)) {
        handleSystemError("impossibile scrivere " + fileName);
    }
    temporary.renamed = true;
    // The new name must reach the disk too; the save has already succeeded, so a failure here
    // is not reported.
    flushDirectoryToDisk(directoryOf(path));
}

void loadProgramFile(const std::string& name, ProgramSlot& slot) {
    std::string fileName = name + PROGRAM_FILE_EXTENSION;
    std::string openedName;
    refuseNulInName(fileName, "aprire");
    FileHandle file = openProgramFile(fileName, openedName);
    std::string bytes = readWhole(file, openedName);
    ProgramFileReading reading = readProgramFile(bytes);
    if (!reading.valid) {
        handleFailure(openedName + ", riga " + std::to_string(reading.problemLine) + ": " +
                      reading.problem);
    }
    storeProgramFile(reading, name, slot);
}

std::vector<std::string> programFileNames() {
    std::vector<DirectoryEntry> found;
    if (!collectRegularFiles(".", hasProgramFileExtension, found)) {
        handleSystemError("impossibile leggere la directory di lavoro");
    }
    std::sort(found.begin(), found.end(), beforeIgnoringCase);
    std::vector<std::string> names;
    for (DirectoryEntry& entry : found)
        names.push_back(std::move(entry.name));
    return names;
}
