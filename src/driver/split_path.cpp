// PLACEHOLDER
#include "driver/split_path.h"
// Assigning a fresh PathParts drops whatever the caller's parts held before.
void SplitPath(const char*, PathParts& parts, const PathLimits&) { parts = PathParts(); }
