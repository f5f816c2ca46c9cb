#include "platform/thread_block.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/platform.h"

namespace {

constexpr int kThreads = 3;

struct Seen {
  std::atomic<int>* written;
  unsigned char mark;
  void* block;
  bool zeroAtStart;
  bool keptOwnMark;
};

void FillBlock(void* block, unsigned char mark) { std::memset(block, mark, kThreadBlockBytes); }

bool BlockHolds(const void* block, unsigned char mark) {
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < kThreadBlockBytes; ++i)
    if (bytes[i] != mark) return false;
  return true;
}

void Body(void* argument) {
  Seen& seen = *static_cast<Seen*>(argument);
  seen.block = PlatformThreadBlock();
  seen.zeroAtStart = BlockHolds(seen.block, 0);
  FillBlock(seen.block, seen.mark);
  // Every thread has written its block before any looks at its own again.
  seen.written->fetch_add(1);
  while (seen.written->load() < kThreads) std::this_thread::yield();
  seen.keptOwnMark = BlockHolds(PlatformThreadBlock(), seen.mark);
}

// Each thread has a block of its own, zeroed when it starts, whatever the
// threads before it wrote into theirs; the block stays where it is.
TEST(ThreadBlock, EachThreadHasItsOwnZeroedBlock) {
  void* mine = PlatformThreadBlock();
  // This thread's block holds the state of its scans: kept, and given back.
  unsigned char kept[kThreadBlockBytes];
  std::memcpy(kept, mine, kThreadBlockBytes);
  struct GiveBack {
    void* block;
    const unsigned char* bytes;
    ~GiveBack() { std::memcpy(block, bytes, kThreadBlockBytes); }
  } giveBack{mine, kept};
  EXPECT_EQ(reinterpret_cast<uintptr_t>(mine) % alignof(void*), 0u);
  FillBlock(mine, 0xA5);

  std::atomic<int> written{0};
  Seen seen[kThreads];
  PlatformThread threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    seen[i] = Seen{&written, static_cast<unsigned char>(i + 1), nullptr, false, false};
    ASSERT_TRUE(PlatformStartThread(Body, &seen[i], threads[i]));
  }
  for (PlatformThread& thread : threads) PlatformJoinThread(thread);

  for (int i = 0; i < kThreads; ++i) {
    EXPECT_NE(seen[i].block, mine) << "thread " << i;
    for (int j = 0; j < i; ++j) EXPECT_NE(seen[i].block, seen[j].block) << i << " and " << j;
    EXPECT_TRUE(seen[i].zeroAtStart) << "thread " << i;
    EXPECT_TRUE(seen[i].keptOwnMark) << "thread " << i;
  }
  EXPECT_EQ(PlatformThreadBlock(), mine);
  EXPECT_TRUE(BlockHolds(mine, 0xA5));
}

#if defined(_WIN32)
// The block's template must lie inside the program's TLS section, whose
// copy every thread gets: else a thread's block would be memory it does not
// own. (The linker places it by its section's name.)
extern "C" char _tls_end;

TEST(ThreadBlock, TemplateLiesInTheTlsSection) {
  const char* start = &_tls_start;
  const char* end = &_tls_end;
  const char* block = reinterpret_cast<const char*>(ThreadBlockTemplate);
  EXPECT_GE(block, start);
  EXPECT_LE(block + kThreadBlockBytes, end);
}
#endif

}  // namespace
