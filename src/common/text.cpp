/*
 * Walks texts byte by byte through FoldByte, so trail bytes in the range of capital letters are
 * folded too. StartsWithNoCase stops with false where text ends before prefix does: "Inc" against
 * "include" fails at the fourth byte.
 */
#include "common/text.h"

void FoldLower(char* text) {
  for (; *text; ++text) *text = static_cast<char>(FoldByte(static_cast<unsigned char>(*text)));
}

void FoldLower(std::string& text) {
  for (char& c : text) c = static_cast<char>(FoldByte(static_cast<unsigned char>(c)));
}

bool EqualNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (FoldByte(static_cast<unsigned char>(a[i])) != FoldByte(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++prefix, ++text) {
    if (*text == '\0') return false;
    if (FoldByte(static_cast<unsigned char>(*text)) != FoldByte(static_cast<unsigned char>(*prefix)))
      return false;
  }
  return true;
}
