// ncursesw backend of the console. ncurses keeps the last painted screen and sends only what
// changed, so an unchanged redraw costs almost nothing.
#include "platform/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <clocale>
#include <cstring>
#include <cwchar>

#include "platform/cp437.h"
#include "platform/keys.h"
#include "platform/signals.h"
#include "terminal_description.h"

namespace {

SCREEN* session = nullptr;
TerminalFrame lastFrame{nullptr, 0, 0, 1, 1};  // painted again after a resize
bool manyColors = false;  // 16 colours and a pair for every combination; else bright is bold
wchar_t shownGlyphs[256];  // what each code page 437 byte is painted as under the locale

// Terminals to take, in order, when the one TERM names has no description installed.
constexpr const char* FALLBACK_TERMINALS[] = {"xterm-256color", "xterm", "vt100"};

// The user's locale, except that a character type of plain C or POSIX becomes UTF-8: that is
// what a locale-less system (a container, a minimal install, many ssh sessions) almost always
// has in front of it, and ASCII alone would lose the box, the accents and the symbols.
void chooseLocale() {
    std::setlocale(LC_ALL, "");
    const char* characterType = std::setlocale(LC_CTYPE, nullptr);
    bool plain = characterType == nullptr || std::strcmp(characterType, "C") == 0 ||
                 std::strcmp(characterType, "POSIX") == 0;
    if (plain && std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        std::setlocale(LC_CTYPE, "C.utf8");
    }
}

// The character in the locale's multibyte form; "" when its character set lacks it.
std::string inLocale(wchar_t character) {
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t length = std::wcrtomb(bytes, character, &state);
    return length == static_cast<std::size_t>(-1) ? std::string() : std::string(bytes, length);
}

bool localeHolds(wchar_t character) {
    return !inLocale(character).empty();
}

// The ASCII stand-in of a box-drawing character: lines across and down, '+' where they meet.
wchar_t boxStandIn(char32_t character) {
    if (character == U'\u2500' || character == U'\u2550') return L'-';
    if (character == U'\u2502' || character == U'\u2551') return L'|';
    return L'+';
}

// Every glyph the locale's character set holds is painted as itself; of the rest, the box's lines
// become ASCII and anything else '?', so no byte the terminal was not promised is ever sent.
void prepareGlyphs() {
    for (int byte = 0; byte < 256; ++byte) {
        char32_t glyph = cp437ToUnicode(static_cast<unsigned char>(byte));
        bool box = glyph >= U'\u2500' && glyph <= U'\u257F';
        wchar_t wide = static_cast<wchar_t>(glyph);
        shownGlyphs[byte] = localeHolds(wide) ? wide : box ? boxStandIn(glyph) : L'?';
    }
}

// The terminal's name as the notice shows it: printable ASCII, '?' for anything else.
std::string shownName(const char* name) {
    std::string shown(name);
    for (char& c : shown) {
        if (c < ' ' || c > '~') c = '?';
    }
    return shown;
}

// The terminal to take: the one TERM names when it is described, else the first of the common
// ones that is, with a notice that says which was taken; nullptr when there is none.
const char* chosenTerminal(std::string& notice) {
    if (terminalDescribed(nullptr)) return std::getenv("TERM");
    const char* named = std::getenv("TERM");
    for (const char* fallback : FALLBACK_TERMINALS) {
        if (!terminalDescribed(fallback)) continue;
        notice = named == nullptr || *named == '\0'
                     ? std::string("TERM non impostato: usato ") + fallback
                     : "terminale " + shownName(named) + " sconosciuto: usato " + fallback;
        return fallback;
    }
    return nullptr;
}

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
            wchar_t text[2] = {shownGlyphs[cell.glyph], 0};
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

std::string terminalText(std::string_view utf8) {
    if (std::string_view(nl_langinfo(CODESET)) == "UTF-8") return std::string(utf8);
    std::string text;
    for (char byte : utf8ToCp437(utf8))
        text += inLocale(shownGlyphs[static_cast<unsigned char>(byte)]);
    return text;
}

TerminalSession::TerminalSession() {
    chooseLocale();
    prepareGlyphs();
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "serve un terminale: lo standard input e output non sono un terminale";
        return;
    }
    // Before ncurses, so that it keeps its hands off these signals.
    installTerminationHandlers();
    installCrashHandlers(restoreTerminal);
    set_escdelay(25);
    const char* terminal = chosenTerminal(notice);
    session = terminal != nullptr ? newterm(terminal, stdout, stdin) : nullptr;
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
