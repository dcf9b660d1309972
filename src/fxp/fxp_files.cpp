// fxp's files: whole reads, atomic writes, and program blocks in the program file form through
// the same reader and writer as the menu program's load and save. Paths are the command line's
// own (UTF-8), handed to the platform as they are.
#include "fxp/fxp_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "core/files/program_file.h"
#include "platform/command_line.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace {

// A temporary file beside the output, removed on every way out unless it was put in place; while
// it is there, a request to end the program from outside removes it first.
struct TemporaryFile {
    std::string path;
    bool kept = false;
    ~TemporaryFile() {
        setTemporaryFileToRemove("");
        if (!path.empty() && !kept) removeFile(Utf8Path{path});
    }
};

std::string systemReason() {
    return std::strerror(errno);
}

template <typename Read>
bool readAll(Read read, std::size_t maxBytes, std::string& bytes, std::string& error) {
    char buffer[65536];
    for (;;) {
        long count = read(buffer, sizeof buffer);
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

FileHandle createTemporary(const std::string& path, TemporaryFile& temporary) {
    std::string stem = directoryOf(path) + "/.fxp-" + std::to_string(currentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary.path = stem + std::to_string(attempt) + ".tmp";
        setTemporaryFileToRemove(temporary.path);
        FileHandle file = createNewFile(Utf8Path{temporary.path});
        if (file.isOpen()) return file;
        setTemporaryFileToRemove("");
        if (errno != EEXIST) break;
    }
    temporary.path.clear();
    return FileHandle();
}

// Puts the finished temporary file in place; refusing to replace, only where nothing is.
bool putInPlace(TemporaryFile& temporary, const std::string& path, Overwrite overwrite,
                std::string& error) {
    Utf8Path from{temporary.path};
    bool placed = overwrite == Overwrite::Refuse ? placeNewFile(from, Utf8Path{path})
                                                 : replaceFile(from, Utf8Path{path});
    if (!placed) {
        error = errno == EEXIST ? "the file exists (--force replaces it)" : systemReason();
        return false;
    }
    temporary.kept = true;
    return true;
}

}  // namespace

void removeTemporaryFilesOnSignals() {
    installTemporaryFileRemoval();
}

bool readInput(const std::string& path, std::size_t maxBytes, std::string& bytes,
               std::string& error) {
    bytes.clear();
    if (path == STANDARD_STREAM) return readAll(readStandardInput, maxBytes, bytes, error);
    FileHandle file = openFileForReading(Utf8Path{path});
    FileKind kind;
    if (!file.isOpen() || !fileKindOf(file, kind)) {
        error = systemReason();
        return false;
    }
    if (kind == FileKind::Directory) {
        error = std::strerror(EISDIR);
        return false;
    }
    auto read = [&file](char* buffer, std::size_t size) {
        return readFromFile(file, buffer, size);
    };
    return readAll(read, maxBytes, bytes, error);
}

// An existing `path` that the write may not or cannot replace.
bool refusedTarget(const std::string& path, Overwrite overwrite, std::string& error) {
    FileKind existing;
    bool exists = pathKindOf(Utf8Path{path}, existing);
    if (exists && overwrite == Overwrite::Refuse) {
        error = "the file exists (--force replaces it)";
        return true;
    }
    if (exists && existing == FileKind::Directory) {
        error = std::strerror(EISDIR);
        return true;
    }
    return false;
}

FileHandle createTemporaryOrSay(const std::string& path, TemporaryFile& temporary,
                                std::string& error) {
    FileHandle file = createTemporary(path, temporary);
    if (!file.isOpen()) {
        error = "cannot create a file in " + directoryOf(path) + ": " + systemReason();
    }
    return file;
}

bool outputWritable(const std::string& path, Overwrite overwrite, std::string& error) {
    if (refusedTarget(path, overwrite, error)) return false;
    TemporaryFile temporary;
    return createTemporaryOrSay(path, temporary, error).isOpen();
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, Overwrite overwrite,
                         std::string& error) {
    if (refusedTarget(path, overwrite, error)) return false;
    TemporaryFile temporary;
    FileHandle file = createTemporaryOrSay(path, temporary, error);
    if (!file.isOpen()) return false;
    bool written = copyPermissions(Utf8Path{path}, file) &&
                   writeToFile(file, bytes.data(), bytes.size()) && flushFileToDisk(file);
    if (!written || !file.closeNow()) {
        error = systemReason();
        return false;
    }
    if (!putInPlace(temporary, path, overwrite, error)) return false;
    flushDirectoryToDisk(Utf8Path{directoryOf(path)});
    return true;
}

bool writeStandardOutput(std::string_view bytes, std::string& error) {
    if (writeStandardStream(StandardStream::Output, bytes)) return true;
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

bool readProgramBlock(const std::string& path, ProgramValues& block, std::string& problem) {
    std::string bytes;
    if (!readInput(path, PROGRAM_FILE_MAX_BYTES, bytes, problem)) return false;
    ProgramFileBlock reading = programFileBlock(bytes);
    if (!reading.valid) {
        problem = "line " + std::to_string(reading.problemLine) + ": " + reading.problem;
        return false;
    }
    block = std::move(reading.block);
    return true;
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
