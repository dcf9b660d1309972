// V, the program viewer: a slot listed as the display texts of its byte codes, with a pause after
// every page of counted lines.
#pragma once

#include "core/store/slots.h"

// Counted lines between two pauses of the listing.
constexpr int PAGE_LINES = 22;

void viewProgram();
// The listing of one slot, with its pauses and the final line end, but no closing prompt.
void listProgram(const ProgramSlot& slot);
