#include "scan/ahead_policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_tree.h"

TEST(ThreadsToScanWith, Table) {
  const long long kMB = 1000 * 1000;
  struct Case {
    const char* what;
    unsigned asked;
    size_t count;
    size_t sized;  // of count, the files whose sizes make bytes and largest
    long long bytes;
    long long largest;
    unsigned threads;
  };
  const Case cases[] = {
      {"serial asked", 1, 55000, 1024, 22 * kMB, 3 * kMB, 1},
      {"two threads on the kernel tree", 2, 55000, 1024, 22 * kMB, 3 * kMB, 2},
      {"two threads lose on small files", 2, 100000, 1024, 150000, 600, 1},
      {"two threads on files of 4 KiB", 2, 20000, 1024, 4096 * 1024, 9000, 2},
      {"two threads, no size known", 2, 20000, 0, 0, 0, 1},
      {"three threads", 3, 3000, 3000, 20 * kMB, 8000, 3},
      {"four are worth it", 4, 55000, 1024, 22 * kMB, 3 * kMB, 4},
      {"up to eight as asked", 6, 7355, 1024, 14 * kMB, 400000, 6},
      {"more than eight gain nothing", 15, 55000, 1024, 22 * kMB, 3 * kMB, 8},
      {"the most that can be asked", 256, 490, 490, 60 * kMB, 2 * kMB, 8},
      {"many tiny files, sizes sampled", 15, 100000, 1024, 150000, 600, 8},
      {"4,000 tiny files", 8, 4000, 4000, 600000, 600, 1},
      {"7,000 tiny files", 8, 7000, 1024, 153600, 600, 1},
      {"10,000 tiny files", 8, 10000, 1024, 153600, 600, 8},
      {"400 files of 8 KiB", 8, 400, 400, 3300000, 9000, 1},
      {"600 files of 8 KiB: four threads", 8, 600, 600, 5100000, 9000, 4},
      {"1,000 tiny files", 8, 1000, 1000, 150000, 600, 1},
      {"lib/: four threads for 3,660 files' worth", 15, 490, 490, 6500000, 403000, 4},
      {"a thread past four for each 750 files' worth", 8, 4000, 1024, 614400, 600, 6},
      {"eight from 6,000 files' worth", 15, 4500, 4500, 3072000, 600, 8},
      {"fewer asked than the work is worth", 5, 5000, 1024, 1500000, 600, 5},
      {"128 ordinary files", 8, 128, 128, 2500000, 90000, 1},
      {"few files but many bytes", 8, 40, 40, 20 * kMB, 800000, 8},
      {"many files, no size known", 8, 12000, 0, 0, 0, 8},
      {"few files, no size known", 8, 40, 0, 0, 0, 1},
      {"one target", 15, 1, 1, 24 * kMB, 24 * kMB, 1},
      {"one file of 500 MB among small ones", 15, 2001, 2001, 539 * kMB, 500 * kMB, 1},
      {"one file of more than half the bytes", 8, 2001, 2001, 78 * kMB, 39 * kMB + 1, 1},
      {"one file of half the bytes", 8, 2001, 2001, 78 * kMB, 39 * kMB, 8},
      {"the sample's largest holds most of its bytes", 8, 60000, 1024, 30 * kMB, 20 * kMB, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargetsAtHand at;
    at.count = c.count;
    at.sized = c.sized;
    at.sizedBytes = c.bytes;
    at.largest = c.largest;
    EXPECT_EQ(ThreadsToScanWith(c.asked, at), c.threads);
  }
}

TEST(ThreadsWorthStarting, Table) {
  const unsigned cases[][2] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {7, 7}, {8, 8}, {9, 8}, {15, 8}, {256, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    EXPECT_EQ(ThreadsWorthStarting(c[0]), c[1]);
  }
}

// The targets in the order the list holds them (ListAdd links each new one
// in behind the first).
static std::vector<std::string> InOrder(const NameList& list) {
  std::vector<std::string> out;
  for (const NameNode* node = list.first; node != nullptr; node = node->next) out.push_back(node->name);
  return out;
}

TEST(LookAtTargets, FewTargetsAreSizedEveryOne) {
  TempDir dir;
  NameList targets;
  ListAdd(targets, dir.Write("a.c", std::string(100, 'a')).c_str());
  ListAdd(targets, dir.Write("b.c", std::string(3000, 'b')).c_str());
  ListAdd(targets, (dir.path + "missing.c").c_str());
  ListAdd(targets, dir.Write("c.h", "").c_str());
  TargetsAtHand at = LookAtTargets(targets);
  EXPECT_EQ(at.count, 4u);
  EXPECT_EQ(at.sized, 3u);  // the missing file has no size
  EXPECT_EQ(at.sizedBytes, 3100);
  EXPECT_EQ(at.largest, 3000);
  ListReset(targets);
}

// Beyond 256 targets every ceil(count / 256)-th is looked up, from the
// first: with 5,000, the 1st, 21st, 41st...; the others are never asked.
TEST(LookAtTargets, ManyTargetsAreSampledEvenly) {
  TempDir dir;
  NameList targets;
  for (int i = 0; i < 5000; ++i) ListAdd(targets, (dir.path + "f" + std::to_string(i) + ".c").c_str());
  std::vector<std::string> order = InOrder(targets);
  WriteWholeFile(order[0], std::string(10000, 'x'));
  WriteWholeFile(order[20], std::string(20000, 'x'));
  WriteWholeFile(order[4980], std::string(40000, 'x'));
  WriteWholeFile(order[3], std::string(90000, 'x'));     // between two samples
  WriteWholeFile(order[5], std::string(80000, 'x'));
  WriteWholeFile(order[4999], std::string(70000, 'x'));  // after the last
  TargetsAtHand at = LookAtTargets(targets);
  EXPECT_EQ(at.count, 5000u);
  EXPECT_EQ(at.sized, 3u);
  EXPECT_EQ(at.sizedBytes, 70000);
  EXPECT_EQ(at.largest, 40000);
  ListReset(targets);
}

// Up to 4,096 targets, those between the samples (every 4th of 1,000) are
// looked up as well when the sample's files are 8 KiB or more on average,
// so that one large file among them is found; among smaller ones the
// lookups would cost too much of the run.
TEST(LookAtTargets, TargetsBetweenTheSamplesAreSizedWhenTheyAreFewAndNotSmall) {
  const struct {
    size_t sampled;  // the size of the first target, a sample
    size_t sized;
    long long largest;
  } cases[] = {{8192, 2, 500000}, {8191, 1, 8191}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sampled);
    TempDir dir;
    NameList targets;
    for (int i = 0; i < 1000; ++i) ListAdd(targets, (dir.path + "f" + std::to_string(i) + ".c").c_str());
    std::vector<std::string> order = InOrder(targets);
    WriteWholeFile(order[0], std::string(c.sampled, 'x'));
    WriteWholeFile(order[1], std::string(500000, 'x'));
    TargetsAtHand at = LookAtTargets(targets);
    EXPECT_EQ(at.count, 1000u);
    EXPECT_EQ(at.sized, c.sized);
    EXPECT_EQ(at.largest, c.largest);
    ListReset(targets);
  }
}

TEST(ThreadsForTargets, DecidesByTheSizesOnDisk) {
  TempDir dir;
  NameList targets;
  const size_t kMB = 1000 * 1000;  // 7 MB in all: 3,400 files' worth of work, for 4 threads
  ListAdd(targets, dir.Write("large.c", std::string(3 * kMB, 'x')).c_str());
  ListAdd(targets, dir.Write("small.c", "int a;\n").c_str());
  ListAdd(targets, dir.Write("other.c", std::string(2 * kMB, 'z')).c_str());
  EXPECT_EQ(ThreadsForTargets(1, targets), 1u);
  EXPECT_EQ(ThreadsForTargets(8, targets), 1u);  // large.c holds most of the bytes
  dir.Write("small.c", std::string(2 * kMB, 'y'));
  EXPECT_EQ(ThreadsForTargets(2, targets), 2u);
  EXPECT_EQ(ThreadsForTargets(8, targets), 4u);
  EXPECT_EQ(ThreadsForTargets(15, targets), 4u);
  ListReset(targets);
}
