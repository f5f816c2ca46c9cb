#include "scan/ahead_policy.h"

#include "platform/platform.h"

namespace {

// Measured over the whole kernel tree, its mid subset and lib/, a copy of
// /usr/include, 100,000 files of a few hundred bytes, a chain of typedefs
// across 3,000 files, 2,000 files with one of 500 MB, and trees of 50 to
// 20,000 small files, at 1 to 15 threads on 15 processors (medians of 5 to
// 41 alternating runs). Since the committing thread scans a file at once
// when its record is not ready, two threads pay on the larger trees (whole
// tree 0.69, mid 0.78 to 0.85, /usr/include 0.64 to 0.86, the chain 0.76
// to 0.97) but not on tiny files (100,000 of them 0.98 to 1.08, 10,000 and
// 20,000 1.09 to 1.16): see kLeastMeanForTwo. Three pay on every tree that
// passes kLeastGain (0.53 to 0.97; 10,000 tiny files 0.94 to 1.02).
constexpr unsigned kFewestThreads = 2;
constexpr long long kLeastMeanForTwo = 4096;
// Past eight the committing thread is the bound: at 12 threads the whole
// tree took 0.92 to 0.99 times its time at 8, mid 0.84 to 1.08, the chain
// 0.84, /usr/include and the tiny files 1.04 to 1.10, with 3 % more CPU
// time and 6 to 8 % more memory; at 15 no tree was faster than at 12.
constexpr unsigned kMostThreads = 8;

// The serial run takes about 10 microseconds a file and 4.9 ms a MB here
// (fitted to the tiny files and the whole kernel tree, it gives lib/,
// /usr/include and the chain within 10 %): a file is worth about 2 KiB.
constexpr long long kBytesLikeAFile = 2048;
// What scanning ahead gains comes from the bytes more than from the files:
// each file costs the committing thread its record, its replay and its
// console line whatever its size. Over trees of 50 to 20,000 tiny files
// (about 150 bytes) and of 50 to 2,000 files of 8 KiB, at 4, 6 and 8
// threads, the run ahead stopped losing to one thread at 7,000 to 10,000
// tiny files (1 to 1.5 MB; 3,000 and 5,000 took 1.0 to 1.9 times the
// serial time, the more so when the machine was busy) and at 400 to 600 of
// 8 KiB (3.3 to 5 MB; 200 to 400 took 0.8 to 1.4 times, 600 0.6 to 0.7).
// So for this a file weighs as much as 384 bytes, and 10,000 such files
// are needed.
constexpr long long kBytesLikeAFileAhead = 384;
constexpr long long kLeastGain = 10000;
// Each thread takes its share of the start (its stack, its tables, the
// pages they fault in): on trees of 3,000 to 4,000 files' worth of serial
// work 8 threads were slower than 4 (lib/: 0.95 to 1.4 times the serial
// time against 0.75 to 1.0, in four sets; 400 and 600 files of 8 KiB 0.85
// to 1.24 against 0.78 to 0.85), from 5,000 they were not. So a thread past
// four is started for each 750 files' worth.
constexpr long long kWorkPerThread = 750;
constexpr long long kThreadsForLeastWork = 4;

// A lookup costs about 2.8 microseconds here (4,000 targets 11 ms), the
// serial scan of a tiny file about 10 and of an 8 KiB one 50: a sample of
// 256 evenly spread is looked up, and every target up to 4,096 of them when
// the sample's mean is 8 KiB or more (a large file among small ones is
// then found at 5 % of the work at most; among tiny files it is missed).
constexpr size_t kSample = 256;
constexpr size_t kSizeEveryOneUpTo = 4096;
constexpr long long kMeanWorthSizingAll = 8192;

}  // namespace

long long ReckonedBytes(const TargetsAtHand& targets) {
  if (targets.sized == 0) return -1;
  return static_cast<long long>(static_cast<double>(targets.sizedBytes) / static_cast<double>(targets.sized) *
                                static_cast<double>(targets.count));
}

unsigned ThreadsWorthStarting(unsigned asked) {
  unsigned threads = asked < kMostThreads ? asked : kMostThreads;
  return threads < kFewestThreads ? 1 : threads;
}

unsigned ThreadsToScanWith(unsigned asked, const TargetsAtHand& targets) {
  unsigned threads = ThreadsWorthStarting(asked);
  if (threads == 1) return 1;
  long long bytes = ReckonedBytes(targets);
  if (bytes < 0) bytes = 0;
  long long files = static_cast<long long>(targets.count);
  if (files + bytes / kBytesLikeAFileAhead < kLeastGain) return 1;
  // The file's own scan is then the run's length, and a worker that holds
  // its record ahead only adds the memory and the replay: with one file of
  // 25 %, 40 % and 50 % of the bytes among 2,000, 8 threads took 0.7, 0.7
  // and 1.0 times the serial time; of 60 % and 75 %, 1.1 and 1.3 times; of
  // 93 %, 2 to 12 threads 0.97 to 1.08 times, with 5.8 times the memory.
  if (targets.largest * 2 > targets.sizedBytes) return 1;
  if (threads == 2 && bytes < kLeastMeanForTwo * files) return 1;
  long long worth = (files + bytes / kBytesLikeAFile) / kWorkPerThread;
  if (worth < kThreadsForLeastWork) worth = kThreadsForLeastWork;
  return static_cast<long long>(threads) < worth ? threads : static_cast<unsigned>(worth);
}

// The sizes of every step-th target from the first, or with between those
// of the targets between them.
static void LookUpSizes(const NameList& targets, size_t step, bool between, TargetsAtHand& at) {
  size_t index = 0;
  for (const NameNode* node = targets.first; node != nullptr; node = node->next, ++index) {
    if ((index % step != 0) != between) continue;
    long long size = PlatformPathSize(node->name);
    if (size < 0) continue;
    ++at.sized;
    at.sizedBytes += size;
    if (size > at.largest) at.largest = size;
  }
}

TargetsAtHand LookAtTargets(const NameList& targets) {
  TargetsAtHand at;
  for (const NameNode* node = targets.first; node != nullptr; node = node->next) ++at.count;
  // Every step-th target, from the first; then the others, when worth it.
  size_t step = at.count <= kSample ? 1 : (at.count + kSample - 1) / kSample;
  LookUpSizes(targets, step, false, at);
  if (step > 1 && at.count <= kSizeEveryOneUpTo && at.sized > 0 &&
      at.sizedBytes / static_cast<long long>(at.sized) >= kMeanWorthSizingAll)
    LookUpSizes(targets, step, true, at);
  return at;
}

unsigned ThreadsForTargets(unsigned asked, const NameList& targets, TargetsAtHand* seen) {
  if (ThreadsWorthStarting(asked) == 1) return 1;
  TargetsAtHand at = LookAtTargets(targets);
  if (seen != nullptr) *seen = at;
  return ThreadsToScanWith(asked, at);
}
