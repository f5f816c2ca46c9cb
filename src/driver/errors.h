// The error and memory services every module uses.
#pragma once

#include <cstddef>

// Writes "Error : " and the message built from templ to standard output,
// then a line break. templ is one of the fixed texts of common/messages.h;
// %s takes a name (written byte for byte), %d and %u a number. Never cut,
// whatever the length of the names. Does not end the program.
void ReportError(const char* templ, ...);

// Writes a message built from templ the same way, without the prefix and
// without a line break of its own.
void ConsolePrint(const char* templ, ...);

// A new heap block of size bytes. When the heap cannot supply it: reports
// "Not Enough Memory!", closes every open file and ends with status 1.
void* AllocOrDie(size_t size);

// A heap copy of text, terminator included; ends the program like AllocOrDie.
char* DupOrDie(const char* text);

// The end of the program when memory has run out: the message, every open
// file closed (the tags written so far are kept), exit status 1. Also the
// handler of a C++ allocation failure anywhere.
[[noreturn]] void DieOfMemory();
