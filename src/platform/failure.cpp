// The failure family's throwing calls and the reason texts of system errors.
#include "platform/failure.h"

#include <cerrno>
#include <cstring>

#include "platform/cp437.h"

std::string systemReason(int errorNumber) {
    return utf8ToCp437(std::strerror(errorNumber));
}

void handleFailure(std::string_view what) {
    throw SystemFailure{std::string(what)};
}

void handleSystemError(std::string_view what) {
    handleFailure(std::string(what) + ": " + systemReason(errno));
}
