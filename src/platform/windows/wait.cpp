// The waits on Windows: WaitForMultipleObjects on the source, the line's pending request and the
// termination event together, so a wait blocks and still ends at once on a request to stop.
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"
#include "platform/wait.h"
#include "windows_support.h"

HandleWake waitForHandles(HANDLE first, HANDLE second, int timeoutMs) {
    HANDLE handles[3];
    HandleWake meaning[3];
    DWORD count = 0;
    if (first != nullptr) {
        handles[count] = first;
        meaning[count++] = HandleWake::First;
    }
    if (second != nullptr) {
        handles[count] = second;
        meaning[count++] = HandleWake::Second;
    }
    handles[count] = terminationEvent();
    meaning[count++] = HandleWake::Termination;
    DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    DWORD woken = WaitForMultipleObjects(count, handles, FALSE, timeout);
    if (woken == WAIT_TIMEOUT) return HandleWake::TimedOut;
    if (woken < WAIT_OBJECT_0 + count) return meaning[woken - WAIT_OBJECT_0];
    return HandleWake::Failed;
}

SourceState waitForSource(const WaitSource& source, int timeoutMs) {
    HANDLE handle = source.valid() ? static_cast<HANDLE>(source.handle) : nullptr;
    switch (waitForHandles(handle, nullptr, timeoutMs)) {
        case HandleWake::First:
            return SourceState::Ready;
        case HandleWake::Termination:
            return SourceState::Signalled;
        case HandleWake::TimedOut:
            return SourceState::TimedOut;
        default:
            return SourceState::Gone;
    }
}

// A source read directly is a pipe or a file (the console's keys go through the terminal
// backend): a pipe is asked how much it holds first, so the read never blocks.
long readSource(const WaitSource& source, char* buffer, std::size_t size) {
    if (!source.valid()) return -1;
    HANDLE handle = static_cast<HANDLE>(source.handle);
    DWORD wanted = static_cast<DWORD>(size);
    if (GetFileType(handle) == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr)) return -1;
        if (available == 0) return 0;
        if (available < wanted) wanted = available;
    }
    DWORD count = 0;
    if (!ReadFile(handle, buffer, wanted, &count, nullptr) || count == 0) return -1;
    return static_cast<long>(count);
}

std::wstring cp437ToWide(const std::string& text) {
    std::wstring wide;
    for (char c : text) {
        char32_t character = c == 0 ? U'\0' : cp437ToUnicode(static_cast<unsigned char>(c));
        wide += static_cast<wchar_t>(character);  // every code page 437 glyph is in the BMP
    }
    return wide;
}

std::string wideToCp437(const std::wstring& text, char replacement) {
    std::string out;
    for (wchar_t w : text) {
        int byte = w < 128 ? static_cast<int>(w) : unicodeToCp437(static_cast<char32_t>(w));
        if (byte >= 0) {
            out += static_cast<char>(byte);
        } else if (replacement != 0) {
            out += replacement;
        }
    }
    return out;
}

int errnoOfWin32(DWORD error) {
    struct Mapping {
        DWORD win32;
        int errnoValue;
    };
    static constexpr Mapping MAPPINGS[] = {
        {ERROR_FILE_NOT_FOUND, ENOENT},
        {ERROR_PATH_NOT_FOUND, ENOENT},
        {ERROR_INVALID_NAME, ENOENT},
        {ERROR_BAD_NETPATH, ENOENT},
        {ERROR_INVALID_DRIVE, ENOENT},
        {ERROR_ACCESS_DENIED, EACCES},
        {ERROR_SHARING_VIOLATION, EBUSY},
        {ERROR_LOCK_VIOLATION, EBUSY},
        {ERROR_BUSY, EBUSY},
        {ERROR_FILE_EXISTS, EEXIST},
        {ERROR_ALREADY_EXISTS, EEXIST},
        {ERROR_DISK_FULL, ENOSPC},
        {ERROR_HANDLE_DISK_FULL, ENOSPC},
        {ERROR_WRITE_PROTECT, EROFS},
        {ERROR_DIRECTORY, ENOTDIR},
        {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
        {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
        {ERROR_NOT_READY, EIO},
        {ERROR_GEN_FAILURE, EIO},
        {ERROR_BROKEN_PIPE, EIO},
        {ERROR_DEVICE_NOT_CONNECTED, ENXIO},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
        {ERROR_OUTOFMEMORY, ENOMEM},
        {ERROR_INVALID_PARAMETER, EINVAL},
        {ERROR_NOT_SUPPORTED, ENOTSUP},
        {ERROR_INVALID_HANDLE, EBADF},
        {ERROR_OPERATION_ABORTED, EINTR},
    };
    for (const Mapping& mapping : MAPPINGS) {
        if (mapping.win32 == error) return mapping.errnoValue;
    }
    return EIO;
}

std::string win32Reason(DWORD error) {
    return utf8ToCp437(std::strerror(errnoOfWin32(error)));
}
