#include "platform/platform.h"

// Windows reads nothing ahead: every source file is opened when its turn
// comes.
void PlatformReadAhead(const std::vector<std::string>&, const FileId*) {}

void PlatformReadAheadPop() {}
