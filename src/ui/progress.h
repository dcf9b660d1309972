// What the two transfer dialogues share: the live progress line shown while a program block
// moves, and the break-off when the user presses Escape during a wait for the calculator.
#pragma once

#include <chrono>
#include <string>

// Ten redraws a second keep the count alive without the screen work slowing the line.
constexpr int PROGRESS_REDRAW_MS = 100;

// "[#######.............]  1234/4096 byte": a bar of 20 marks and the bytes moved so far.
std::string progressText(int done, int total);

// The progress line stands at column 16 of the row where the print position is when the block
// starts (the empty row below "Ricezione programma" or "Trasmissione programma"). It is drawn
// without moving the print position, at most ten times a second, and blanked again on every way
// out, so the screen goes on exactly as it would without it.
struct ProgressLine {
    explicit ProgressLine(int total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Whether a redraw is due: the first one, or a tenth of a second after the last.
    bool due() const;
    void show(int done);
    void blank();

    int total;
    int row;
    std::size_t drawnWidth = 0;
    std::chrono::steady_clock::time_point lastDrawn{};
};

// Ends a transfer that the user broke off: the line closed, a beep, "Trasferimento interrotto"
// at column 16 and the key pause.
void reportInterruption();
