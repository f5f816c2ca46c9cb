// Taking a path apart into drive, directory, base name and extension.
#pragma once

#include <string>

#include "platform/platform.h"

// The separators a path may hold, on every host: '\\' and '/'. (The second
// byte of a Shift-JIS character is none; the caller looks at whole
// characters.)
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

struct PathParts {
  std::string drive;      // "c:" or empty
  std::string directory;  // with its closing separator, or empty
  std::string base;       // the final component before its last dot
  std::string extension;  // the last dot and what follows it, or empty
};

// Splits path by the system's rules: leading blanks passed over, at most
// limits.path characters looked at; drive when the second character is a
// colon; directory up to and including the last '\' or '/' (a '\' that is
// the second byte of a Shift-JIS character is none); a final component
// "." or ".." belongs to the directory. Each part is cut to its limit.
void SplitPath(const char* path, PathParts& parts,
               const PathLimits& limits = HostPathLimits());
