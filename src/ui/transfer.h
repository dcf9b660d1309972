// The calculator link's two menu commands: receiving a program into a slot and sending one back.
#pragma once

void receiveProgram();
void transmitProgram();

// The receive's answer to a header that fails its checksum, or to a standard block that does not
// add up: 0x2B to the calculator, a beep, "ERRORE CHECKSUM!!" and the key pause. Called only
// while the line is open.
void checksumError();
