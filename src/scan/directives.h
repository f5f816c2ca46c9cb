// Preprocessor directives: #define names, #include followed at once, and
// every directive line passed over.
#pragma once

// Handles the directive after a "#" at statement start, reading into the
// scan's current token buffer. Returns 1 when the input ended inside an
// include name (the scan must end), else 0. An include name longer than
// 127 characters or holding a NUL, and a composed path beyond the host's
// limit, open nothing: a cut name could name another file.
int HandleDirective(char* token);

// Passes over the rest of a directive line, continuation lines included.
void SkipDirectiveLine();

// Follows an include of name for real from the file named includer: a
// quoted name first in the directory of the including file as it was
// named, then in IncludeDir; a name in angle brackets only in IncludeDir.
void FollowInclude(const char* includer, const char* name, bool quoted);
