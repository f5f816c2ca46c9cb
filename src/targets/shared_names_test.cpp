#include "targets/shared_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "targets/name_list.h"

namespace {

std::string Name(size_t i) { return "name_" + std::to_string(i); }

uint32_t Hash(const std::string& text) { return NameHash(text.data(), text.size()); }

SharedNameId Enter(SharedNames& set, SharedNamesPen& pen, const std::string& text, uint32_t hash) {
  return SharedNamesEnter(set, pen, text.data(), text.size(), hash);
}

SharedNameId Find(const SharedNames& set, const std::string& text, uint32_t hash) {
  return SharedNamesFind(set, text.data(), text.size(), hash);
}

// Many more names than the set was made for, through several tables, and
// more names of one hash than a table looks through: each has one id, found
// again with its text, and names never entered are not found.
TEST(SharedNames, EachNameHasOneIdAndItsText) {
  SharedNames* set = SharedNamesCreate(1000);
  ASSERT_NE(set, nullptr);
  SharedNamesPen pen;
  std::vector<SharedNameId> ids;
  auto hashOf = [](size_t i) { return i % 1000 == 0 ? 42 : Hash(Name(i)); };
  for (size_t i = 0; i < 60000; ++i) {
    ids.push_back(Enter(*set, pen, Name(i), hashOf(i)));
    ASSERT_NE(ids.back(), 0u) << Name(i);
  }
  for (size_t i = 0; i < 60000; ++i) {
    std::string n = Name(i);
    ASSERT_EQ(Find(*set, n, hashOf(i)), ids[i]) << n;
    ASSERT_EQ(Enter(*set, pen, n, hashOf(i)), ids[i]) << n;
    size_t length = 0;
    const char* text = SharedNamesText(ids[i], length);
    ASSERT_EQ(std::string(text, length), n);
  }
  EXPECT_EQ(Find(*set, "name_x", 42), 0u);
  EXPECT_EQ(Find(*set, "name_60000", Hash("name_60000")), 0u);
  std::string longest(255, 'x');
  std::string tooLong(256, 'x');
  EXPECT_NE(Enter(*set, pen, longest, Hash(longest)), 0u);
  EXPECT_EQ(Enter(*set, pen, tooLong, Hash(tooLong)), 0u);
  SharedNamesDestroy(set);
}

// A name is a type word once made one, and listed with the words; the
// first adder noted is the earliest target, whatever order the notes come
// in, and noting it leaves the word as it was.
TEST(SharedNames, WordsAndFirstAdders) {
  SharedNames* set = SharedNamesCreate(100);
  ASSERT_NE(set, nullptr);
  SharedNamesPen pen;
  SharedNameId a = Enter(*set, pen, "a", Hash("a"));
  SharedNameId b = Enter(*set, pen, "b", Hash("b"));
  SharedNameId c = Enter(*set, pen, "c", Hash("c"));
  EXPECT_FALSE(SharedNamesIsWord(a));
  SharedNamesMakeWord(a);
  SharedNamesMakeWord(c);
  EXPECT_TRUE(SharedNamesIsWord(a));
  EXPECT_FALSE(SharedNamesIsWord(b));

  EXPECT_EQ(SharedNamesFirstAdder(b), 0u);
  SharedNamesNoteAdder(b, 5);
  SharedNamesNoteAdder(b, 9);
  EXPECT_EQ(SharedNamesFirstAdder(b), 6u);
  SharedNamesNoteAdder(b, 0);
  EXPECT_EQ(SharedNamesFirstAdder(b), 1u);
  SharedNamesNoteAdder(c, 3);
  EXPECT_EQ(SharedNamesFirstAdder(c), 4u);
  EXPECT_TRUE(SharedNamesIsWord(c));
  EXPECT_EQ(SharedNamesFirstAdder(a), 0u);

  static std::vector<std::string> words;
  words.clear();
  SharedNamesDestroy(set, [](const char* text, size_t length) { words.emplace_back(text, length); });
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::string>{"a", "c"}));
}

// Threads enter the same names at once, each with its own pen, through
// several tables: every name gets one id, the same for all; a reader sees
// every word made before the count it read.
TEST(SharedNames, ThreadsAgreeOnIdsAndSeeWordsMade) {
  constexpr size_t kNames = 50000;
  constexpr size_t kThreads = 4;
  SharedNames* set = SharedNamesCreate(100);
  ASSERT_NE(set, nullptr);
  std::vector<std::vector<SharedNameId>> ids(kThreads, std::vector<SharedNameId>(kNames, 0));
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      SharedNamesPen pen;
      for (size_t k = 0; k < kNames; ++k) {
        size_t i = t % 2 == 0 ? k : kNames - 1 - k;
        ids[t][i] = Enter(*set, pen, Name(i), i % 500 == 0 ? 7 : Hash(Name(i)));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  threads.clear();
  for (size_t i = 0; i < kNames; ++i) {
    ASSERT_NE(ids[0][i], 0u);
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
          if (!SharedNamesIsWord(ids[0][i])) missed.fetch_add(1);
        }
      }
    });
  }
  for (size_t i = 0; i < kNames; ++i) {
    SharedNamesMakeWord(ids[0][i]);
    made.store(i + 1);
  }
  done.store(true);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(missed.load(), 0u);
  SharedNamesDestroy(set);
}

}  // namespace
