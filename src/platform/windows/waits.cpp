// The waits on Windows: WaitForMultipleObjects on the source, the line's pending request and the
// termination event together, so a wait blocks and still ends at once on a request to stop.
#include <windows.h>

#include <vector>

#include "console/cp437.h"
#include "platform/wait.h"
#include "windows_waits.h"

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
