#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/thread_block.h"

namespace {

constexpr size_t kStackBytes = size_t{1} << 20;

struct OnNewStack {
  bool sawCallerState;
  size_t leftAtStart;
  size_t leftDeeper;
};

// PlatformStackLeft below depth frames of at least 4 KiB each (on the real
// stack: a sanitizer may keep arrays elsewhere, never alloca's room).
size_t LeftBelow(int depth) {
  volatile char* room = static_cast<volatile char*>(__builtin_alloca(4096));
  room[0] = static_cast<char>(depth);
  if (depth > 0) return LeftBelow(depth - 1) + (room[0] & 0);
  return PlatformStackLeft();
}

void Body(void* argument) {
  OnNewStack& seen = *static_cast<OnNewStack*>(argument);
  unsigned char* block = static_cast<unsigned char*>(PlatformThreadBlock());
  const unsigned char* bytes = block;
  seen.sawCallerState = true;
  for (size_t i = 0; i < kThreadBlockBytes; ++i)
    if (bytes[i] != static_cast<unsigned char>(i + 1)) seen.sawCallerState = false;
  std::memset(block, 0x5A, kThreadBlockBytes);
  seen.leftAtStart = PlatformStackLeft();
  seen.leftDeeper = LeftBelow(16);
}

// A nesting continued on a new stack sees the caller's scan state and hands
// its own back, and finds its stack within the size it was given.
TEST(Stacks, NewStackCarriesTheThreadBlockOverAndBack) {
  void* mine = PlatformThreadBlock();
  unsigned char kept[kThreadBlockBytes];
  std::memcpy(kept, mine, kThreadBlockBytes);
  for (size_t i = 0; i < kThreadBlockBytes; ++i) static_cast<unsigned char*>(mine)[i] = static_cast<unsigned char>(i + 1);

  OnNewStack seen{false, 0, 0};
  bool ran = PlatformRunOnNewStack(Body, &seen, kStackBytes);
  unsigned char after[kThreadBlockBytes];
  std::memcpy(after, mine, kThreadBlockBytes);
  std::memcpy(mine, kept, kThreadBlockBytes);

  ASSERT_TRUE(ran);
  EXPECT_TRUE(seen.sawCallerState);
  for (size_t i = 0; i < kThreadBlockBytes; ++i) EXPECT_EQ(0x5A, after[i]) << "byte " << i;
  // The thread's own storage lies in the block too (a sanitizer's takes
  // much of it).
  EXPECT_GT(seen.leftAtStart, kStackBytes / 8);
  EXPECT_LE(seen.leftAtStart, kStackBytes);
  // Sixteen frames of 4 KiB each take at least that much of it.
  EXPECT_LE(seen.leftDeeper + 16 * 4096, seen.leftAtStart);
  EXPECT_GT(seen.leftDeeper + 64 * 4096, seen.leftAtStart);
}

// The thread the tests run on has room left, and less of it further down.
TEST(Stacks, StackLeftShrinksDownTheCalls) {
  size_t here = PlatformStackLeft();
  size_t deeper = LeftBelow(8);
  EXPECT_GT(here, size_t{64} << 10);
  EXPECT_LT(deeper, here);
  EXPECT_GE(here - deeper, size_t{8} * 4096);
}

}  // namespace
