// PLACEHOLDER
#include "scan/source_file.h"
SourceFrame* CurrentFrame = nullptr;
int ProcessSourceFile(const char*) { return 0; }
int EscapeHeld() { return 0; }
int PollKey() { return 0; }
void DrainKeyboard() {}
