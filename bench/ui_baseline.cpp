// The least a full-screen curses program does, as a yardstick for bench/ui: it starts curses as
// the menu program does, paints one line, and redraws that line, unchanged, for every key until
// 'q'. Its keys are read with a blocking getch, so it sleeps while it waits.
#include <curses.h>

#include <clocale>

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    for (;;) {
        mvaddstr(24, 0, "Seleziona:");
        refresh();
        if (getch() == 'q') break;
    }
    endwin();
    return 0;
}
