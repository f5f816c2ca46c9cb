/*
 * Checks that the copy holds equal text at an address of its own.
 */
#include "common/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(DupOrDie, CopiesTheText) {
  const char* text = "c:\\work\\";
  char* copy = DupOrDie(text);
  EXPECT_STREQ(copy, text);
  EXPECT_NE(copy, text);
  free(copy);
}
