// Receiving and transmitting programs over the serial line.
#include "link/transfer.h"

void receiveProgram() {}
void transmitProgram() {}
