// The token table and the program viewer.
#include "listing/listing.h"

void buildTokenTable() {}
std::string_view tokenText(int) { return "@"; }
void viewProgram() {}
