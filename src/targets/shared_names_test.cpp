#include "targets/shared_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "targets/name_list.h"

namespace {

std::string Name(size_t i) { return "name_" + std::to_string(i); }

bool Has(const SharedNames& set, const std::string& text, uint32_t hash) {
  return SharedNamesContains(set, text.data(), text.size(), hash);
}

bool Has(const SharedNames& set, const std::string& text) { return Has(set, text, NameHash(text.data(), text.size())); }

bool Add(SharedNames& set, const std::string& text, uint32_t hash) {
  return SharedNamesAdd(set, text.data(), text.size(), hash);
}

bool Add(SharedNames& set, const std::string& text) { return Add(set, text, NameHash(text.data(), text.size())); }

// Many names through several growths of the table, names that share a hash,
// a name added twice, a name larger than a block of texts.
TEST(SharedNames, HoldsWhatWasAddedAndNothingElse) {
  SharedNames* set = SharedNamesCreate();
  ASSERT_NE(set, nullptr);
  for (size_t i = 0; i < 200000; ++i) ASSERT_TRUE(Add(*set, Name(i)));
  ASSERT_TRUE(Add(*set, Name(7)));  // again: no second entry
  EXPECT_EQ(SharedNamesCount(*set), 200000u);
  EXPECT_EQ(SharedNamesMark(*set), 200000u);
  for (size_t i = 0; i < 200000; ++i) ASSERT_TRUE(Has(*set, Name(i))) << Name(i);
  EXPECT_FALSE(Has(*set, "name_200000"));
  EXPECT_FALSE(Has(*set, "name_"));
  EXPECT_FALSE(Has(*set, ""));

  // One hash for three texts: each is told apart by its bytes.
  ASSERT_TRUE(Add(*set, "alpha", 42));
  ASSERT_TRUE(Add(*set, "beta", 42));
  EXPECT_TRUE(Has(*set, "alpha", 42));
  EXPECT_TRUE(Has(*set, "beta", 42));
  EXPECT_FALSE(Has(*set, "gamma", 42));
  EXPECT_FALSE(Has(*set, "alph", 42));

  std::string huge(20u << 20, 'h');  // larger than a block of texts
  ASSERT_TRUE(Add(*set, huge));
  EXPECT_TRUE(Has(*set, huge));
  ASSERT_TRUE(Add(*set, "after_huge"));
  EXPECT_TRUE(Has(*set, "after_huge"));
  SharedNamesDestroy(set);
}

// A name added at or after a mark is always reported; a name never added
// never is, whatever the filter holds.
TEST(SharedNames, AddedSinceAMark) {
  SharedNames* set = SharedNamesCreate();
  ASSERT_NE(set, nullptr);
  for (size_t i = 0; i < 100000; ++i) ASSERT_TRUE(Add(*set, Name(i)));
  for (uint64_t mark : {uint64_t{0}, uint64_t{99990}, uint64_t{60000}, uint64_t{100000}}) {
    SCOPED_TRACE("mark " + std::to_string(mark));
    for (size_t i = static_cast<size_t>(mark); i < 100000; ++i) {
      std::string n = Name(i);
      ASSERT_TRUE(SharedNamesAddedSince(*set, n.data(), n.size(), NameHash(n.data(), n.size()), mark)) << n;
    }
    for (size_t i = 100000; i < 101000; ++i) {
      std::string n = Name(i);
      ASSERT_FALSE(SharedNamesAddedSince(*set, n.data(), n.size(), NameHash(n.data(), n.size()), mark)) << n;
    }
  }
  SharedNamesDestroy(set);
}

// A set no longer shared (a run gone serial) keeps every name and takes
// more: its table grows on without the tables readers were in, memory made
// ready before is released, and a name added since a mark is still told.
TEST(SharedNames, GoesOnOnceNoLongerShared) {
  SharedNames* set = SharedNamesCreate();
  ASSERT_NE(set, nullptr);
  for (size_t i = 0; i < 50000; ++i) {
    ASSERT_TRUE(Add(*set, Name(i)));
    SharedNamesPrepare(*set);
  }
  const uint64_t mark = SharedNamesMark(*set);
  SharedNamesStopSharing(*set);
  for (size_t i = 50000; i < 200000; ++i) {
    ASSERT_TRUE(Add(*set, Name(i)));
    SharedNamesPrepare(*set);
  }
  EXPECT_EQ(SharedNamesCount(*set), 200000u);
  for (size_t i = 0; i < 200000; ++i) ASSERT_TRUE(Has(*set, Name(i))) << Name(i);
  EXPECT_FALSE(Has(*set, Name(200000)));
  for (size_t i : {size_t{50000}, size_t{123456}, size_t{199999}}) {
    std::string n = Name(i);
    EXPECT_TRUE(SharedNamesAddedSince(*set, n.data(), n.size(), NameHash(n.data(), n.size()), mark)) << n;
  }
  std::string never = Name(300000);
  EXPECT_FALSE(SharedNamesAddedSince(*set, never.data(), never.size(), NameHash(never.data(), never.size()), mark));
  SharedNamesDestroy(set);
}

// One thread adds while readers look names up and another thread makes
// memory ready: every name added before a reader took its mark is found,
// while the table grows under it.
TEST(SharedNames, ReadersSeeEveryNameAddedBeforeTheirMark) {
  SharedNames* set = SharedNamesCreate();
  ASSERT_NE(set, nullptr);
  constexpr size_t kNames = 300000;
  std::atomic<bool> done{false};
  std::atomic<size_t> missed{0};
  std::atomic<size_t> looked{0};
  std::vector<std::thread> threads;
  for (int r = 0; r < 3; ++r) {
    threads.emplace_back([&, r] {
      size_t step = 7 + static_cast<size_t>(r);
      while (!done.load()) {
        uint64_t mark = SharedNamesMark(*set);
        for (size_t i = r; i < mark; i += step * 97) {
          if (!Has(*set, Name(i))) missed.fetch_add(1);
          looked.fetch_add(1);
        }
      }
    });
  }
  threads.emplace_back([&] {
    while (!done.load()) SharedNamesPrepare(*set);
  });
  for (size_t i = 0; i < kNames; ++i) ASSERT_TRUE(Add(*set, Name(i)));
  done.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(missed.load(), 0u);
  EXPECT_GT(looked.load(), 0u);
  for (size_t i = 0; i < kNames; ++i) ASSERT_TRUE(Has(*set, Name(i)));
  SharedNamesDestroy(set);
}

}  // namespace
