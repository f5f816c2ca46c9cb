// PLACEHOLDER
#include "scan/directives.h"
int HandleDirective(char*) { return 0; }
void SkipDirectiveLine() {}
