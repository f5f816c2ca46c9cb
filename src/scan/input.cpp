// PLACEHOLDER
#include "scan/input.h"
unsigned char PendingChar = 0;
bool InputOpen(SourceFrame&, const char*) { return false; }
void InputClose(SourceFrame&) {}
unsigned char ReadChar() { return kEndOfInput; }
void UnreadChar(unsigned char c) { PendingChar = c; }
size_t NextToken(char* token) { token[0] = 0; return 0; }
void SkipBlockComment(int) {}
void SkipBalanced(char) {}
