#include "targets/name_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"


TEST(NameList, EachNewTextGoesBehindTheFirstNode) {
  for (bool releasable : {false, true}) {
    SCOPED_TRACE(releasable);
    NameList list;
    list.releasable = releasable;
    for (const char* t : {"A", "B", "C", "D"}) ListAdd(list, t);
    EXPECT_EQ(HeldNames(list), (std::vector<std::string>{"A", "D", "C", "B"}));
    ListReset(list);
  }
}

TEST(NameList, ContainsIsExactAndKeepsDuplicates) {
  NameList list;
  EXPECT_EQ(ListContains(list, "x"), 0);  // an empty list
  ListAdd(list, "bool");
  ListAdd(list, "bool");
  ListAdd(list, "");
  EXPECT_EQ(HeldNames(list), (std::vector<std::string>{"bool", "", "bool"}));
  EXPECT_EQ(ListContains(list, "bool"), 1);
  EXPECT_EQ(ListContains(list, "BOOL"), 0);
  EXPECT_EQ(ListContains(list, "boo"), 0);
  EXPECT_EQ(ListContains(list, "bool2"), 0);
  EXPECT_EQ(ListContains(list, ""), 1);
  // A length-limited lookup compares just those bytes.
  EXPECT_EQ(ListContains(list, "boolean", 4), 1);
  ListReset(list);
  EXPECT_EQ(ListContains(list, "bool"), 0);
}

// The driver consumes a list from its first node; membership must follow
// the nodes that are left, duplicates included.
TEST(NameList, ReleasingTheFirstNodeKeepsMembershipOfTheRest) {
  NameList list;
  list.releasable = true;
  for (const char* t : {"a.c", "b.c", "a.c", "c.c"}) ListAdd(list, t);
  // Held as a.c, c.c, a.c, b.c.
  ListReleaseFirst(list);
  EXPECT_EQ(ListContains(list, "a.c"), 1);  // the second a.c is still there
  ListReleaseFirst(list);
  EXPECT_EQ(ListContains(list, "c.c"), 0);
  ListReleaseFirst(list);
  EXPECT_EQ(ListContains(list, "a.c"), 0);
  EXPECT_EQ(ListContains(list, "b.c"), 1);
  ListReleaseFirst(list);
  EXPECT_EQ(list.first, nullptr);
  EXPECT_EQ(ListContains(list, "b.c"), 0);
  ListAdd(list, "b.c");
  EXPECT_EQ(ListContains(list, "b.c"), 1);
  ListReset(list);
}

// A text added three times: in a list that lives to the end every node
// refers to the bytes of the first (a million macro names would otherwise
// be held twice); in a releasable list each node owns its copy, since the
// first may go before the others, and the text stays a member until its
// last node is released.
TEST(NameList, ThreeCopiesOfAText) {
  NameList kept;
  for (const char* t : {"x", "dup", "dup", "dup"}) ListAdd(kept, t);
  ASSERT_EQ(HeldNames(kept), (std::vector<std::string>{"x", "dup", "dup", "dup"}));
  const NameNode* dup = kept.first->next;
  EXPECT_EQ(dup->next->name, dup->name);
  EXPECT_EQ(dup->next->next->name, dup->name);
  ListReset(kept);

  NameList released;
  released.releasable = true;
  for (const char* t : {"dup", "x", "dup", "dup"}) ListAdd(released, t);
  // Held as dup, dup, dup, x.
  EXPECT_NE(released.first->next->name, released.first->name);
  EXPECT_NE(released.first->next->next->name, released.first->next->name);
  for (int left = 2; left >= 0; --left) {
    SCOPED_TRACE(left);
    ListReleaseFirst(released);
    EXPECT_EQ(ListContains(released, "dup"), left > 0 ? 1 : 0);
    EXPECT_EQ(ListContains(released, "x"), 1);
  }
  ListReset(released);
}

// Growth of the index must keep every text findable.
TEST(NameList, ManyNamesStayFindable) {
  NameList list;
  for (int i = 0; i < 100000; ++i) ListAdd(list, ("name" + std::to_string(i)).c_str());
  for (int i = 0; i < 100000; i += 997) {
    EXPECT_EQ(ListContains(list, ("name" + std::to_string(i)).c_str()), 1) << i;
  }
  EXPECT_EQ(ListContains(list, "name100000"), 0);
  ListReset(list);
}

namespace {

std::string Numbered(size_t i) { return "name_" + std::to_string(i); }

bool Holds(const NameList& list, const std::string& text) {
  return ListContains(list, text.data(), text.size()) == 1;
}

bool AddedSince(const NameList& list, const std::string& text, uint32_t mark) {
  return ListAddedSince(list, text.data(), text.size(), NameHash(text.data(), text.size()), mark);
}

}  // namespace

// A text whose first node came at or after a mark is always reported, one
// from before it or never added never is: a copy added later, a text of
// the same hash, through the growths of the index and its filter; and in a
// shared list, whose recent texts are answered from filters of their own.
TEST(NameList, AddedSinceAMark) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared from the 50,000th text" : "not shared");
    NameList list;
    EXPECT_EQ(ListMark(list), 0u);
    for (size_t i = 0; i < 100000; ++i) {
      if (shared && i == 50000) {
        ASSERT_TRUE(ListShare(list));
      }
      ListAdd(list, Numbered(i).c_str());
    }
    ListAdd(list, Numbered(7).c_str());  // a copy: no new text
    ASSERT_EQ(ListMark(list), 100000u);
    ListAdd(list, "alpha", 5, 42);
    ListAdd(list, "beta", 4, 42);
    for (uint32_t mark : {0u, 49999u, 60000u, 90000u, 99990u, 100000u, 100001u, 100002u}) {
      SCOPED_TRACE("mark " + std::to_string(mark));
      for (size_t i = 0; i < 100000; ++i) ASSERT_EQ(AddedSince(list, Numbered(i), mark), i >= mark) << Numbered(i);
      EXPECT_EQ(ListAddedSince(list, "alpha", 5, 42, mark), mark <= 100000);
      EXPECT_EQ(ListAddedSince(list, "beta", 4, 42, mark), mark <= 100001);
      EXPECT_FALSE(ListAddedSince(list, "gamma", 5, 42, mark));
      for (size_t i = 100000; i < 101000; ++i) ASSERT_FALSE(AddedSince(list, Numbered(i), mark)) << Numbered(i);
    }
    ListEndSharing(list);
    ListReset(list);
  }
}

// One thread adds while three look texts up: each finds every text added
// before it took its mark, while the index grows under it, and never one
// that is not added (the empty slot that ends a probe is filled meanwhile
// with another text). Then the sharing ends and the list goes on as any
// other.
TEST(NameList, SharedListReadersSeeEveryTextAddedBeforeTheirMark) {
  NameList list;
  ListAdd(list, "before_sharing");
  ASSERT_TRUE(ListShare(list));
  constexpr size_t kNames = 300000;
  std::atomic<bool> done{false};
  std::atomic<size_t> wrong{0};
  std::atomic<size_t> looked{0};
  std::vector<std::thread> readers;
  for (size_t r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      while (!done.load()) {
        uint32_t mark = ListMark(list);
        // Texts numbered below the mark: the first, then name_0 onwards.
        if (mark > 0 && !Holds(list, "before_sharing")) wrong.fetch_add(1);
        for (size_t i = r; i + 1 < mark; i += 997) {
          if (!Holds(list, Numbered(i))) wrong.fetch_add(1);
          looked.fetch_add(1);
        }
        for (size_t i = r; i < 3000; i += 3) {
          if (Holds(list, "absent_" + std::to_string(i))) wrong.fetch_add(1);
        }
      }
    });
  }
  for (size_t i = 0; i < kNames; ++i) ListAdd(list, Numbered(i).c_str());
  done.store(true);
  for (std::thread& t : readers) t.join();
  ListEndSharing(list);
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_GT(looked.load(), 0u);
  for (size_t i = 0; i < kNames; ++i) ASSERT_TRUE(Holds(list, Numbered(i))) << Numbered(i);
  ListAdd(list, "after_sharing");
  EXPECT_TRUE(Holds(list, "after_sharing"));
  EXPECT_EQ(ListMark(list), kNames + 2);
  ListReset(list);
}
