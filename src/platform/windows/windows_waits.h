// What the Windows implementations share among themselves: the event a termination request sets
// so that every wait wakes, and the one WaitForMultipleObjects call the waits go through.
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
