// Byte-wise text rules shared by every module: folding to lower case,
// comparison without regard to case, and the Shift-JIS lead-byte test.
// None of them looks at the locale: only the ASCII letters have a case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A to Z become a to z; every other byte, also the second byte of a
// double-byte character, stays as it is.
inline unsigned char FoldByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c;
}

// Folds every byte of a zero-terminated text in place.
void FoldLower(char* text);
void FoldLower(std::string& text);

// True when the first n bytes of a and b are equal with A to Z taken as
// a to z. Both must hold at least n bytes (a zero ends neither early:
// a zero in one and a letter in the other simply differ).
bool EqualNoCase(const char* a, const char* b, size_t n);

// True when text begins with prefix, compared without regard to case over
// the full length of prefix.
bool StartsWithNoCase(const char* text, const char* prefix);

// True for the bytes that open a Shift-JIS double-byte character.
inline bool IsSjisLead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
