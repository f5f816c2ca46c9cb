// PLACEHOLDER
#include "common/wildcard.h"
bool MatchDosPattern(const char*, const char*) { return false; }
