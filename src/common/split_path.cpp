/*
 * Cuts a path into four parts by scanning forward over whole characters, so that a trail byte is
 * not taken for a separator. The scan first bounds the length, then takes the drive, finds where
 * the final component starts, and last divides that component at its last dot.
 */
#include "common/split_path.h"

#include <cstring>

#include "common/text.h"

static std::string Cut(const unsigned char* from, size_t length, size_t limit) {
  return std::string(reinterpret_cast<const char*>(from), length < limit ? length : limit);
}

void SplitPath(const char* path, PathParts& parts, const PathLimits& limits) {
  parts.drive.clear();
  parts.directory.clear();
  parts.base.clear();
  parts.extension.clear();

  const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
  while (*p == ' ' || *p == '\t') ++p;
  // Characters are counted after the leading blanks, so blanks use up none of limits.path.
  size_t n = 0;
  while (n < limits.path && p[n] != '\0') ++n;

  size_t start = 0;
  if (n >= 2 && p[1] == ':') {
    parts.drive = Cut(p, 2, 2);
    start = 2;
  }

  // The last separator; the second byte of a double-byte character is
  // never one, even when it is the code of a backslash.
  size_t finalStart = start;
  const char* text = reinterpret_cast<const char*>(p);
  for (size_t i = start; i < n; ++i) {
    if (SjisCharLength(text, i, n) == 2) {
      ++i;
    } else if (IsPathSeparator(static_cast<char>(p[i]))) {
      finalStart = i + 1;
    }
  }

  const unsigned char* final = p + finalStart;
  size_t finalLength = n - finalStart;
  // For "c:\a\.." the directory becomes "\a\.."; base and extension stay empty, as cleared above.
  if ((finalLength == 1 && final[0] == '.') ||
      (finalLength == 2 && final[0] == '.' && final[1] == '.')) {
    parts.directory = Cut(p + start, n - start, limits.directory);
    return;
  }
  parts.directory = Cut(p + start, finalStart - start, limits.directory);

  // finalLength stands for "no dot": the whole component is then the base.
  size_t dot = finalLength;
  for (size_t i = 0; i < finalLength; ++i) {
    if (SjisCharLength(text + finalStart, i, finalLength) == 2) {
      ++i;
    } else if (final[i] == '.') {
      dot = i;
    }
  }
  parts.base = Cut(final, dot, limits.base);
  if (dot < finalLength) parts.extension = Cut(final + dot, finalLength - dot, limits.extension);
}
