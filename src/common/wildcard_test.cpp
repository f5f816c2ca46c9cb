#include "common/wildcard.h"

#include <gtest/gtest.h>

TEST(MatchDosPattern, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      // Literal names, ASCII case ignored on both sides.
      {"main.c", "MAIN.C", true},
      {"MAIN.C", "main.c", true},
      {"main.c", "main.h", false},
      {"main.c", "main.cc", false},
      {"main.c", "mainx.c", false},
      {"main.c", "mai.c", false},
      // '*' takes the rest of its field only; what follows it there is ignored.
      {"*.c", "a.c", true},
      {"*.c", "a.h", false},
      {"m*.c", "MAIN.C", true},
      {"m*.c", "xmain.c", false},
      {"m*x.c", "main.c", true},
      {"*.*", "a.c", true},
      {"*.*", "README", true},
      {"*.*", "archive.tar", true},
      {"*.h*", "x.hpp", true},
      {"a.*", "a", true},
      {"a.*", "ab.c", false},
      // '?' is one character or the end of the field, never two.
      {"?.c", "a.c", true},
      {"?.c", ".c", true},
      {"a?.c", "a.c", true},
      {"a?.c", "ab.c", true},
      {"a?.c", "abc.c", false},
      {"a.?", "a.c", true},
      {"a.?", "a", true},
      {"a.?", "a.cc", false},
      {"??b.c", "xyb.c", true},
      {"??b.c", "xb.c", false},
      // Without a dot the pattern takes names without an extension only.
      {"*", "README", true},
      {"*", "a.c", false},
      {"main", "main.c", false},
      {"main", "MAIN", true},
      // Both sides split at their last dot.
      {"*.c", "x.y.c", true},
      {"x.y.c", "x.y.c", true},
      {"x.*", "x.y.c", false},
      {"x.y.*", "X.Y.C", true},
      // A Shift-JIS character (0x95 0x5C, whose second byte is a backslash's
      // code) is one character to '?'.
      {"?.c", "\x95\x5C.c", true},
      {"a?b.c", "a\x95\x5C" "b.c", true},
      {"\x95\x5C.c", "\x95\x5C.c", true},
      // A lone lead byte (no second byte can follow it) is one character.
      {"a?.c", "a\x82.c", true},
      {"a?.c", "a\x82\x22.c", false},
      // Only ASCII letters are alike in both cases.
      {"[.c", "{.c", false},
      {"@.c", "`.c", false},
      // An empty pattern matches nothing.
      {"", "", false},
      {"", "a.c", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(MatchDosPattern(c.pattern, c.name), c.match);
  }
}
