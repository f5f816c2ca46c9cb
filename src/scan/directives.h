// Preprocessor directives: #define names, #include followed at once, and
// every directive line passed over.
#pragma once

// What HandleDirective reports.
enum : int {
  kDirectiveDone = 0,
  kDirectiveInputEnded = 1,  // the input ended inside an include name: the scan must end
  kDirectiveElse = 2,        // an "#else" or "#elif" line, passed over like any other
};

// Handles the directive after a "#", reading into the scan's current token
// buffer, and passes over the rest of its line. An include name longer than
// 127 characters or holding a NUL, and a composed path beyond the host's
// limit, open nothing: a cut name could name another file.
int HandleDirective(char* token);

// Passes over the rest of a directive line, continuation lines included,
// where C ends it: a block comment is passed over whole, whatever lines it
// spans; a literal ends at its quote or with the line; with line comments
// on, "//" makes the rest of the line plain text.
void SkipDirectiveLine();

// After an "#else" or "#elif" line: passes over the lines up to and
// including the "#endif" that closes its conditional. Only a line that
// begins (blanks aside) with "#" and "if", "ifdef", "ifndef" or "endif" is
// looked at; the closing line is passed over as a directive line.
void SkipConditionalBranch();

// Follows an include of name for real from the file named includer: a
// quoted name first in the directory of the including file as it was
// named, then in IncludeDir; a name in angle brackets only in IncludeDir.
void FollowInclude(const char* includer, const char* name, bool quoted);
