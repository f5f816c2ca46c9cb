#include "targets/name_list.h"

#include <gtest/gtest.h>

#include <string>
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
