// ncursesw backend of the console. ncurses keeps the last painted screen and sends only what
// changed, so an unchanged redraw costs almost nothing.
#include "platform/terminal.h"

#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/signals.h"

namespace {

SCREEN* session = nullptr;
TerminalFrame lastFrame{nullptr, 0, 0, 1, 1};  // painted again after a resize
bool manyColors = false;  // 16 colours and a pair for every combination; else bright is bold

// PC palette order (black, blue, green, cyan, red, magenta, brown, grey) to the ANSI order.
constexpr short PC_TO_ANSI[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                 COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short pairFor(int foreground, int background) {
    int fg = manyColors ? foreground : (foreground & 7);
    return static_cast<short>(1 + fg * 8 + background);
}

void setUpColors() {
    if (!has_colors()) return;
    start_color();
    manyColors = COLORS >= 16 && COLOR_PAIRS > 128;
    int foregrounds = manyColors ? 16 : 8;
    for (int fg = 0; fg < foregrounds; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
            short pair = pairFor(fg, bg);
            if (pair >= COLOR_PAIRS) continue;
            short color = static_cast<short>(PC_TO_ANSI[fg & 7] + (fg & 8));
            init_pair(pair, color, PC_TO_ANSI[bg]);
        }
    }
}

void paintTooSmall() {
    erase();
    mvaddstr(0, 0, "Finestra troppo piccola: servono almeno 80x25 caratteri.");
    wnoutrefresh(stdscr);
    doupdate();
}

void paintFrame(const TerminalFrame& frame) {
    if (frame.cells == nullptr) return;
    if (LINES < frame.rows || COLS < frame.columns) {
        paintTooSmall();
        return;
    }
    for (int row = 0; row < frame.rows; ++row) {
        for (int column = 0; column < frame.columns; ++column) {
            const TerminalCell& cell = frame.cells[row * frame.columns + column];
            wchar_t text[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.glyph)), 0};
            attr_t attributes = (!manyColors && (cell.foreground & 8)) ? A_BOLD : A_NORMAL;
            cchar_t character;
            setcchar(&character, text, attributes, pairFor(cell.foreground, cell.background),
                     nullptr);
            mvadd_wch(row, column, &character);
        }
    }
    int column = frame.cursorColumn > frame.columns ? frame.columns : frame.cursorColumn;
    move(frame.cursorRow - 1, column - 1);
    wnoutrefresh(stdscr);
    doupdate();
}

int scanCodeOf(int keyCode) {
    if (keyCode >= KEY_F(1) && keyCode <= KEY_F(10)) return SCAN_F1 + (keyCode - KEY_F(1));
    switch (keyCode) {
        case KEY_F(11):
            return SCAN_F11;
        case KEY_F(12):
            return SCAN_F12;
        case KEY_HOME:
            return SCAN_HOME;
        case KEY_UP:
            return SCAN_UP;
        case KEY_PPAGE:
            return SCAN_PAGE_UP;
        case KEY_LEFT:
            return SCAN_LEFT;
        case KEY_RIGHT:
            return SCAN_RIGHT;
        case KEY_END:
            return SCAN_END;
        case KEY_DOWN:
            return SCAN_DOWN;
        case KEY_NPAGE:
            return SCAN_PAGE_DOWN;
        case KEY_IC:
            return SCAN_INSERT;
        case KEY_DC:
            return SCAN_DELETE;
        default:
            return 0;
    }
}

// One terminal key as the PC would give it; "" for keys the PC keyboard does not have.
std::string pcKeyOf(int status, wint_t key) {
    if (status == KEY_CODE_YES) {
        if (key == KEY_BACKSPACE) return std::string(1, BACKSPACE_KEY);
        if (key == KEY_ENTER) return std::string(1, ENTER_KEY);
        int scan = scanCodeOf(static_cast<int>(key));
        return scan != 0 ? extendedKey(scan) : "";
    }
    if (key == L'\n' || key == L'\r') return std::string(1, ENTER_KEY);
    if (key == 127) return std::string(1, BACKSPACE_KEY);
    if (key < 128) return std::string(1, static_cast<char>(key));
    int byte = unicodeToCp437(static_cast<char32_t>(key));
    return byte < 0 ? "" : std::string(1, static_cast<char>(byte));
}

void restoreTerminal() {
    if (session != nullptr && !isendwin()) endwin();
}

}  // namespace

void paintTerminal(const TerminalFrame& frame) {
    lastFrame = frame;
    paintFrame(frame);
}

void ringTerminalBell() {
    beep();
}

WaitSource terminalInput() {
    return WaitSource{STDIN_FILENO};
}

void readTerminalKeys(void (*deliver)(std::string key)) {
    wint_t key;
    int status;
    while ((status = wget_wch(stdscr, &key)) != ERR) {
        if (status == KEY_CODE_YES && key == KEY_RESIZE) {
            clearok(curscr, TRUE);
            paintFrame(lastFrame);
            continue;
        }
        std::string pcKey = pcKeyOf(status, key);
        if (!pcKey.empty()) deliver(std::move(pcKey));
    }
}

TerminalSession::TerminalSession() {
    std::setlocale(LC_ALL, "");
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "serve un terminale: lo standard input e output non sono un terminale";
        return;
    }
    // Before ncurses, so that it keeps its hands off these signals.
    installTerminationHandlers();
    installCrashHandlers(restoreTerminal);
    set_escdelay(25);
    session = newterm(nullptr, stdout, stdin);
    if (session == nullptr) {
        error = "terminale non utilizzabile (TERM non riconosciuto?)";
        return;
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    intrflush(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    setUpColors();
    ready = true;
}

TerminalSession::~TerminalSession() {
    restoreTerminal();
    if (session != nullptr) delscreen(session);
    session = nullptr;
    lastFrame = TerminalFrame{nullptr, 0, 0, 1, 1};
}
