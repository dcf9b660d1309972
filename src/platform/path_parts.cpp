// The parts of a path, split at the separators the OS's file names use.
#include <string>

#include "platform/files.h"

namespace {

std::size_t lastSeparator(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i) {
        if (isPathSeparator(path[i - 1])) return i - 1;
    }
    return std::string::npos;
}

}  // namespace

std::string directoryOf(const std::string& path) {
    std::size_t slash = lastSeparator(path);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    std::size_t slash = lastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
