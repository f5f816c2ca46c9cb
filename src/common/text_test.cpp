#include "common/text.h"

#include <gtest/gtest.h>

// Folding touches the 26 capital letters and nothing else, also inside
// double-byte characters (a trail byte 0x41..0x5A is folded too): the bytes
// at the edges of the letters, and the letters' codes with the high bit set.
TEST(FoldByte, OnlyAsciiCapitalsChange) {
  const struct {
    unsigned char byte;
    unsigned char folded;
  } cases[] = {
      {0x00, 0x00}, {0x40, 0x40}, {0x41, 0x61}, {0x4D, 0x6D}, {0x5A, 0x7A}, {0x5B, 0x5B},
      {0x60, 0x60}, {0x61, 0x61}, {0x7A, 0x7A}, {0x7B, 0x7B}, {0x80, 0x80}, {0xC0, 0xC0},
      {0xC1, 0xC1}, {0xDA, 0xDA}, {0xE1, 0xE1}, {0xFF, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(FoldByte(c.byte), c.folded);
  }
  int changed = 0;
  for (int c = 0; c < 256; ++c) changed += FoldByte(static_cast<unsigned char>(c)) != c;
  EXPECT_EQ(changed, 26);
}

TEST(FoldLower, FoldsSecondByteOfDoubleByteCharacter) {
  // 0x83 0x41 is katakana "a" in Shift-JIS; its trail byte is the code of 'A'.
  std::string s = "\x83\x41Main.C";
  FoldLower(s);
  EXPECT_EQ(s, "\x83\x61main.c");
  char buf[] = "C:\\WORK\\";
  FoldLower(buf);
  EXPECT_STREQ(buf, "c:\\work\\");
}

TEST(CompareNoCase, OnlyLettersAreAlike) {
  EXPECT_TRUE(EqualNoCase("ZEMRAK", "zemrak", 6));
  EXPECT_FALSE(EqualNoCase("[", "{", 1));   // 0x5B and 0x7B differ by 0x20 but are no letters
  EXPECT_FALSE(EqualNoCase("@", "`", 1));
  EXPECT_TRUE(StartsWithNoCase("IncludeDir", "include"));
  EXPECT_FALSE(StartsWithNoCase("Inc", "include"));
  EXPECT_TRUE(StartsWithNoCase("anything", ""));
}

// The lead bytes are 0x81..0x9F and 0xE0..0xFC: the edges of both runs,
// the half-width katakana between them, and the ends of the byte range.
TEST(IsSjisLead, Ranges) {
  const struct {
    unsigned char byte;
    bool lead;
  } cases[] = {
      {0x00, false}, {0x40, false}, {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true},
      {0x8F, true},  {0x9F, true},  {0xA0, false}, {0xA1, false}, {0xDF, false}, {0xE0, true},
      {0xEF, true},  {0xFC, true},  {0xFD, false}, {0xFF, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(IsSjisLead(c.byte), c.lead);
  }
  int leads = 0;
  for (int c = 0; c < 256; ++c) leads += IsSjisLead(static_cast<unsigned char>(c));
  EXPECT_EQ(leads, 31 + 29);
}

// A lead byte pairs only with a byte that can close a double-byte
// character; UTF-8 text puts lead-range bytes before quotes, '/' and line ends.
TEST(IsSjisPair, SecondByteRanges) {
  const struct {
    unsigned char first, second;
    bool pair;
  } cases[] = {
      {0x95, 0x5C, true},   {0x81, 0x40, true},  {0xFC, 0xFC, true},  {0xE0, 0x7E, true},
      {0x81, 0x80, true},   {0x81, 0x3F, false}, {0x81, 0x7F, false}, {0x81, 0xFD, false},
      {0x82, '"', false},   {0x82, '\'', false}, {0x81, '/', false},  {0x88, '\n', false},
      {0x81, 0x00, false},  {0x80, 0x40, false}, {0xA0, 0x40, false}, {0xFD, 0x40, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.second));
    EXPECT_EQ(IsSjisPair(c.first, c.second), c.pair);
  }
  // The last byte of a text has nothing to pair with.
  EXPECT_EQ(SjisCharLength("\x95\x5C", 0, 2), 2u);
  EXPECT_EQ(SjisCharLength("\x95\x5C", 0, 1), 1u);
  EXPECT_EQ(SjisCharLength("\x95/", 0, 2), 1u);
}
