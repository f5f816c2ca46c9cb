// PLACEHOLDER
#include "driver/driver.h"
const char* ProgramDir = "";
const char* CurrentDir = "";
NameList TargetFiles{nullptr, nullptr, true};
int ZemrakMain(int, char**) { return 0; }
