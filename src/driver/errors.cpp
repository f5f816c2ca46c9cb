// PLACEHOLDER
#include "driver/errors.h"
#include <cstdlib>
#include <cstring>
void ReportError(const char*, ...) {}
void ConsolePrint(const char*, ...) {}
// A request for 0 bytes asks malloc for 1, since malloc(0) may return null, which would be taken
// here for exhausted memory.
void* AllocOrDie(size_t n) { void* p = std::malloc(n ? n : 1); if (!p) DieOfMemory(); return p; }
// The length counts the terminator, so "abc" takes 4 bytes.
char* DupOrDie(const char* t) { size_t n = std::strlen(t) + 1; char* p = static_cast<char*>(AllocOrDie(n)); std::memcpy(p, t, n); return p; }
void DieOfMemory() { std::exit(1); }
