// The live progress line of a transfer and the break-off report.
#include "link/progress.h"

#include "console/console.h"
#include "link/link_port.h"
#include "shell/shell.h"

namespace {

constexpr int PROGRESS_COLUMN = 16;
constexpr int BAR_MARKS = 20;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(PROGRESS_REDRAW_MS);

// Writes text at a place on the screen and leaves the print position where it was.
void writeAside(int row, int column, const std::string& text) {
    int cursorRow = consoleScreen.cursorRow;
    int cursorColumn = consoleScreen.cursorColumn;
    moveCursor(row, column);
    printText(text);
    consoleScreen.cursorRow = cursorRow;
    consoleScreen.cursorColumn = cursorColumn;
}

}  // namespace

std::string progressText(int done, int total) {
    // A mark for every twentieth of the block begun: the first byte already shows one.
    int marks = total > 0
                    ? static_cast<int>((static_cast<long>(done) * BAR_MARKS + total - 1) / total)
                    : BAR_MARKS;
    std::string count = std::to_string(done);
    std::string all = std::to_string(total);
    if (count.size() < all.size()) count.insert(0, all.size() - count.size(), ' ');
    return "[" + std::string(marks, '#') + std::string(BAR_MARKS - marks, '.') + "]  " + count +
           "/" + all + " byte";
}

ProgressLine::ProgressLine(int blockTotal) : total(blockTotal), row(consoleScreen.cursorRow) {}

ProgressLine::~ProgressLine() {
    blank();
}

bool ProgressLine::due() const {
    return drawnWidth == 0 || std::chrono::steady_clock::now() - lastDrawn >= REDRAW_INTERVAL;
}

void ProgressLine::show(int done) {
    if (!due()) return;
    auto now = std::chrono::steady_clock::now();
    std::string text = progressText(done, total);
    writeAside(row, PROGRESS_COLUMN, text);
    drawnWidth = text.size();
    lastDrawn = now;
    presentScreen();
}

void ProgressLine::blank() {
    if (drawnWidth == 0) return;
    writeAside(row, PROGRESS_COLUMN, std::string(drawnWidth, ' '));
    drawnWidth = 0;
}

void reportInterruption() {
    closeLinkPort();
    beep();
    tabTo(16);
    printText("Trasferimento interrotto", WithLineEnd);
    waitAnyKey();
}
