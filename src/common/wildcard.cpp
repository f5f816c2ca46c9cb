#include "common/wildcard.h"

#include <cstring>

#include "common/text.h"

namespace {

// One field of a name: its base or its extension, without the dot.
struct Field {
  const char* text;
  size_t length;
};

// Splits at the last dot. The dot cannot be the second byte of a Shift-JIS
// character (trail bytes start at 0x40), so a plain search is enough.
void SplitAtLastDot(const char* text, Field& base, Field& extension) {
  const char* dot = std::strrchr(text, '.');
  size_t length = std::strlen(text);
  if (dot == nullptr) {
    base = {text, length};
    extension = {text + length, 0};
  } else {
    base = {text, static_cast<size_t>(dot - text)};
    extension = {dot + 1, length - static_cast<size_t>(dot - text) - 1};
  }
}

bool MatchField(const Field& pattern, const Field& name) {
  size_t n = 0;
  for (size_t p = 0; p < pattern.length; ++p) {
    unsigned char pc = static_cast<unsigned char>(pattern.text[p]);
    if (pc == '*') return true;
    if (pc == '?') {
      if (n == name.length) continue;  // '?' also matches the end of the field
      // A double-byte character is one character to '?'.
      n += SjisCharLength(name.text, n, name.length);
      continue;
    }
    if (n == name.length) return false;
    if (FoldByte(pc) != FoldByte(static_cast<unsigned char>(name.text[n]))) return false;
    ++n;
  }
  return n == name.length;
}

}  // namespace

bool MatchDosPattern(const char* pattern, const char* name) {
  if (pattern[0] == '\0') return false;
  Field patternBase, patternExtension, nameBase, nameExtension;
  SplitAtLastDot(pattern, patternBase, patternExtension);
  SplitAtLastDot(name, nameBase, nameExtension);
  return MatchField(patternBase, nameBase) && MatchField(patternExtension, nameExtension);
}
