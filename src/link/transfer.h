// The calculator link's two menu commands: receiving a program into a slot and sending one back.
#pragma once

void receiveProgram();
void transmitProgram();
