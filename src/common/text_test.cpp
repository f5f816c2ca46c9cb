#include "common/text.h"

#include <gtest/gtest.h>

// Folding touches the 26 capital letters and nothing else, also inside
// double-byte characters (a trail byte 0x41..0x5A is folded too).
TEST(FoldByte, OnlyAsciiCapitalsChange) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    unsigned char expected = (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
    EXPECT_EQ(FoldByte(static_cast<unsigned char>(c)), expected);
  }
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

TEST(IsSjisLead, Ranges) {
  for (int c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    EXPECT_EQ(IsSjisLead(static_cast<unsigned char>(c)), lead);
  }
}
