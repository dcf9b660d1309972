// What the two transfer dialogues share: the live progress line shown while a program block
// moves, and the break-off when the user presses Escape during a wait for the calculator.
#pragma once

#include <string>

#include "core/link/exchange.h"

// "[#######.............]  1234/4096 byte": a bar of 20 marks and the bytes moved so far.
std::string progressText(int done, int total);

// The progress line stands at column 16 of the row where the print position is when the block
// starts (the empty row below "Ricezione programma" or "Trasmissione programma"). It is drawn
// without moving the print position, as often as its pacer offers a count (at most ten times a
// second), and blanked again on every way out, so the screen goes on exactly as it would
// without it.
struct ProgressLine {
    explicit ProgressLine(int total, ProgressPacer::Clock clock = std::chrono::steady_clock::now);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(int done);
    void blank();

    int total;
    int row;
    std::size_t drawnWidth = 0;
    ProgressPacer pacer;  // what the exchange steps are given
};

// Ends a transfer that the user broke off: the line closed, a beep, "Trasferimento interrotto"
// at column 16 and the key pause.
void reportInterruption();
