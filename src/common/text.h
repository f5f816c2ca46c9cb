// Byte-wise text rules shared by every module: folding to lower case,
// comparison without regard to case, and the Shift-JIS byte tests that
// decide where a double-byte character stands.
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

// True for the bytes that can close a Shift-JIS double-byte character.
// Quotes, the newline, '/' and the NUL never can.
inline bool IsSjisTrail(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// True when lead and next are one double-byte character. A lead byte before
// a byte that cannot close one (UTF-8 text, a stray byte) is a character of
// its own, and next is read as usual.
inline bool IsSjisPair(unsigned char lead, unsigned char next) {
  return IsSjisLead(lead) && IsSjisTrail(next);
}

// The bytes of the character at text[at] among length bytes: 2 for a
// double-byte character, else 1.
inline size_t SjisCharLength(const char* text, size_t at, size_t length) {
  return IsSjisLead(static_cast<unsigned char>(text[at])) && at + 1 < length &&
                 IsSjisTrail(static_cast<unsigned char>(text[at + 1]))
             ? 2
             : 1;
}
