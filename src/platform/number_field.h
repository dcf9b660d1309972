// The number field form of the PC's number print: sign position, digits, one trailing blank
// (7 gives " 7 "). The screen prints numbers so, and program files hold them so.
#pragma once

#include <string>

inline std::string numberField(long number) {
    std::string digits = std::to_string(number < 0 ? -number : number);
    return (number < 0 ? "-" : " ") + digits + " ";
}
