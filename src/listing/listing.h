// The program listing: the display text of every calculator byte code, and the paged viewer.
#pragma once

#include <string_view>

void buildTokenTable();
std::string_view tokenText(int code);
void viewProgram();
