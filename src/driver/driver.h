// The program's entry and the directories it works out at start.
#pragma once

#include "targets/name_list.h"

// Drive and directory of the program's own file, lower case, with its
// closing separator; may be empty. Written once by ZemrakMain.
extern const char* ProgramDir;

// Current drive and directory at start, lower case, always ending in a
// separator. Written once by ZemrakMain.
extern const char* CurrentDir;

// The files to scan, filled by ParseCommandLine; the driver releases each
// node once its file has been processed.
extern NameList TargetFiles;

// The whole run; returns the exit status (0, 1, or -1 for 255).
int ZemrakMain(int argc, char** argv);
