#include "targets/shared_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "targets/name_list.h"

namespace {

std::string Name(size_t i) { return "name_" + std::to_string(i); }

uint32_t Hash(const std::string& text) { return NameHash(text.data(), text.size()); }

uint32_t Enter(SharedNames& set, SharedNamesPen& pen, const std::string& text, uint32_t hash) {
  return SharedNamesEnter(set, pen, text.data(), text.size(), hash);
}

uint32_t Find(const SharedNames& set, const std::string& text, uint32_t hash) {
  return SharedNamesFind(set, text.data(), text.size(), hash);
}

// Many names, across many chunks of texts: each has one id, found again
// with its text, and names never entered are not found; names that share a
// hash are told apart by their texts.
TEST(SharedNames, EachNameHasOneIdAndItsText) {
  SharedNames* set = SharedNamesCreate(200000);
  ASSERT_NE(set, nullptr);
  SharedNamesPen pen;
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < 200000; ++i) {
    std::string n = Name(i);
    uint32_t hash = i % 1000 == 0 ? 42 : Hash(n);
    ids.push_back(Enter(*set, pen, n, hash));
    ASSERT_NE(ids.back(), kNoName) << n;
  }
  for (size_t i = 0; i < 200000; ++i) {
    std::string n = Name(i);
    uint32_t hash = i % 1000 == 0 ? 42 : Hash(n);
    ASSERT_EQ(Find(*set, n, hash), ids[i]) << n;
    ASSERT_EQ(Enter(*set, pen, n, hash), ids[i]) << n;
    size_t length = 0;
    uint32_t held = 0;
    const char* text = SharedNamesText(*set, ids[i], length, held);
    ASSERT_EQ(std::string(text, length), n);
    ASSERT_EQ(held, hash);
  }
  EXPECT_EQ(Find(*set, "name_x", 42), kNoName);
  EXPECT_EQ(Find(*set, "name_200000", Hash("name_200000")), kNoName);
  SharedNamesDestroy(set);
}

// A name is a type word once made one, and the first adder noted is the
// earliest target, whatever order the notes come in.
TEST(SharedNames, WordsAndFirstAdders) {
  SharedNames* set = SharedNamesCreate(100);
  ASSERT_NE(set, nullptr);
  SharedNamesPen pen;
  uint32_t a = Enter(*set, pen, "a", Hash("a"));
  uint32_t b = Enter(*set, pen, "b", Hash("b"));
  EXPECT_FALSE(SharedNamesIsWord(*set, a));
  SharedNamesMakeWord(*set, a);
  EXPECT_TRUE(SharedNamesIsWord(*set, a));
  EXPECT_FALSE(SharedNamesIsWord(*set, b));

  EXPECT_EQ(SharedNamesFirstAdder(*set, b), 0u);
  SharedNamesNoteAdder(*set, b, 5);
  SharedNamesNoteAdder(*set, b, 9);
  EXPECT_EQ(SharedNamesFirstAdder(*set, b), 6u);
  SharedNamesNoteAdder(*set, b, 0);
  EXPECT_EQ(SharedNamesFirstAdder(*set, b), 1u);
  EXPECT_EQ(SharedNamesFirstAdder(*set, a), 0u);
  SharedNamesDestroy(set);
}

// A set out of room says so, and keeps every name entered before: when its
// slots are full, when the names of one hash are too many to probe for, and
// for a name too long to hold.
TEST(SharedNames, OutOfRoomSaysSo) {
  SharedNames* set = SharedNamesCreate(10);
  ASSERT_NE(set, nullptr);
  SharedNamesPen pen;
  std::vector<std::string> entered;
  for (size_t i = 0; entered.size() < 100000; ++i) {
    if (Enter(*set, pen, Name(i), 7) == kNoName) break;
    entered.push_back(Name(i));
  }
  EXPECT_GT(entered.size(), 100u);
  EXPECT_LT(entered.size(), 100000u);
  for (const std::string& n : entered) ASSERT_NE(Find(*set, n, 7), kNoName) << n;
  EXPECT_EQ(Find(*set, Name(entered.size()), 7), kNoName);
  SharedNamesDestroy(set);

  set = SharedNamesCreate(10);
  ASSERT_NE(set, nullptr);
  pen = SharedNamesPen();
  size_t count = 0;
  for (size_t i = 0; i < 100000; ++i) count += Enter(*set, pen, Name(i), Hash(Name(i))) != kNoName;
  EXPECT_GT(count, 3000u);
  EXPECT_LT(count, 100000u);
  std::string longest(255, 'x');
  std::string tooLong(256, 'x');
  SharedNamesDestroy(set);

  set = SharedNamesCreate(10);
  ASSERT_NE(set, nullptr);
  pen = SharedNamesPen();
  EXPECT_NE(Enter(*set, pen, longest, Hash(longest)), kNoName);
  EXPECT_EQ(Enter(*set, pen, tooLong, Hash(tooLong)), kNoName);
  SharedNamesDestroy(set);
}

// Threads enter the same names at once, each with its own pen: every name
// gets one id, the same for all; a reader sees every word made before the
// count it read.
TEST(SharedNames, ThreadsAgreeOnIdsAndSeeWordsMade) {
  constexpr size_t kNames = 50000;
  constexpr size_t kThreads = 4;
  SharedNames* set = SharedNamesCreate(kNames);
  ASSERT_NE(set, nullptr);
  std::vector<std::vector<uint32_t>> ids(kThreads, std::vector<uint32_t>(kNames, kNoName));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      SharedNamesPen pen;
      for (size_t k = 0; k < kNames; ++k) {
        size_t i = t % 2 == 0 ? k : kNames - 1 - k;
        ids[t][i] = Enter(*set, pen, Name(i), Hash(Name(i)));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  threads.clear();
  for (size_t i = 0; i < kNames; ++i) {
    ASSERT_NE(ids[0][i], kNoName);
    for (size_t t = 1; t < kThreads; ++t) ASSERT_EQ(ids[t][i], ids[0][i]) << Name(i);
  }

  std::atomic<size_t> made{0};
  std::atomic<size_t> missed{0};
  std::atomic<bool> done{false};
  for (size_t r = 0; r < 2; ++r) {
    threads.emplace_back([&, r] {
      while (!done.load()) {
        size_t upTo = made.load();
        for (size_t i = r; i < upTo; i += 97) {
          if (!SharedNamesIsWord(*set, ids[0][i])) missed.fetch_add(1);
        }
      }
    });
  }
  for (size_t i = 0; i < kNames; ++i) {
    SharedNamesMakeWord(*set, ids[0][i]);
    made.store(i + 1);
  }
  done.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(missed.load(), 0u);
  SharedNamesDestroy(set);
}

}  // namespace
