// The report formatter: messages on the console, built from the fixed texts
// of common/messages.h.
#pragma once

// Writes "Error : " and the message built from templ to standard output,
// then a line break. templ is one of the fixed texts of common/messages.h;
// %s takes a name (written byte for byte), %d and %u a number. Never cut,
// whatever the length of the names. Does not end the program. Allocates
// nothing, so that the out-of-memory message can come this way.
void ReportError(const char* templ, ...);

// Writes a message built from templ the same way, without the prefix and
// without a line break of its own.
void ConsolePrint(const char* templ, ...);
