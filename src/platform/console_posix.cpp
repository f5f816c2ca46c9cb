// PLACEHOLDER: replaced by the POSIX console and keyboard.
#include "platform/platform.h"
#include <cstdio>
#include <cstdlib>
void PlatformStart() {}
void PlatformExit(int status) { fflush(stdout); std::exit(status & 0xFF); }
void ConsoleWriteText(const char* s, size_t n) { fwrite(s, 1, n, stdout); }
void ConsoleWriteName(const char* s, size_t n) { fwrite(s, 1, n, stdout); }
void ConsoleFlush() { fflush(stdout); }
int KeyboardEscapeHeld() { return 0; }
int KeyboardPollKey() { return 0; }
void KeyboardDrain() {}
int KeyboardReadKey() { int c = getchar(); return c == EOF ? -1 : c; }
