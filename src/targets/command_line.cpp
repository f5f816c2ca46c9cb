// PLACEHOLDER
#include "targets/command_line.h"
void ParseCommandLine(int, char**) {}
