// Program files: a slot on disk as "NAME.fxp", and the commands that save, load and list them.
#pragma once

void saveProgram();
void loadProgram();
void listFiles();
