// Whether the terminfo database describes a terminal, asked apart from the screen's own code:
// <term.h>, which the question needs, defines a macro for every capability name.
#pragma once

// nullptr asks about the terminal TERM names.
bool terminalDescribed(const char* name);
