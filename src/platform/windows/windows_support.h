// What the Windows implementations share among themselves: the event a termination request sets
// so that every wait wakes, the one WaitForMultipleObjects call the waits go through, the
// conversion of names, and Win32 errors as errno values.
#pragma once

#include <windows.h>

#include <string>

// Manual-reset; set by the console control handler, cleared with the request.
HANDLE terminationEvent();

// What woke a wait on up to two handles (either may be null, then it is not watched).
enum class HandleWake { First, Second, Termination, TimedOut, Failed };
HandleWake waitForHandles(HANDLE first, HANDLE second, int timeoutMs);

// UTF-16 for the file system and the console from code page 437 text, and back.
std::wstring cp437ToWide(const std::string& text);
std::string wideToCp437(const std::wstring& text, char replacement = '?');

// The errno value that stands for a Win32 error, so its reason reads as on Linux (EIO when there
// is no closer one).
int errnoOfWin32(DWORD error);
// The reason of a Win32 error as screen text.
std::string win32Reason(DWORD error);
