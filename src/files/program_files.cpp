// Saving, loading and listing program files.
#include "files/program_files.h"

void saveProgram() {}
void loadProgram() {}
void listFiles() {}
