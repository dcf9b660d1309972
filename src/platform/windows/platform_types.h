// The Windows forms of the platform's handles: a wait source is a waitable kernel handle (the
// console's input buffer, say). Kept as void* so portable code need not include <windows.h>.
#pragma once

struct WaitSource {
    void* handle = nullptr;
    bool valid() const { return handle != nullptr && handle != reinterpret_cast<void*>(-1); }
};
