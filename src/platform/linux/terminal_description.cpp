// The terminfo question of terminal_description.h. Asked with setupterm, whose terminal is freed
// at once: a newterm that fails on an unknown terminal would leave memory behind in ncurses.
#include "terminal_description.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

bool terminalDescribed(const char* name) {
    int error = 0;
    TERMINAL* current = cur_term;
    if (setupterm(name, STDOUT_FILENO, &error) != OK) return false;
    del_curterm(set_curterm(current));
    return true;
}
