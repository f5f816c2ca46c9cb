#include "scan/ahead_policy.h"

#include "platform/platform.h"

namespace {

// Measured over the whole kernel tree, its mid subset and lib/, a copy of
// /usr/include, 100,000 files of a few hundred bytes, a chain of typedefs
// across 3,000 files and 2,000 files with one of 500 MB, at 1 to 15 threads
// on 15 processors: with two or three threads the workers cannot keep ahead
// of the committing thread, which then waits for the record of the file at
// its turn (2 threads, whole tree: 26,758 waits, 5.9 s of a 9 s run) and
// scans some files itself (2 threads: 1.4 to 2.2 times the serial time; 3:
// 0.7 to 1.2).
constexpr unsigned kFewestThreads = 4;
// Past eight the committing thread is the bound: the kernel tree gains
// nothing, and /usr/include, lib/ and the tiny files get slower again (at
// 15 threads 1.3, 1.5 and 1.2 times their time at 8).
constexpr unsigned kMostThreads = 8;

// The serial run takes about 10 microseconds a file and 4.9 ms a MB here
// (fitted to the tiny files and the whole kernel tree, it gives lib/,
// /usr/include and the chain within 10 %): a file is worth about 2 KiB.
constexpr long long kBytesLikeAFile = 2048;
// Starting the threads costs more than they gain below about 30 ms of
// serial work: 64, 128 and 256 files of lib/ (400, 1,350 and 2,200 files'
// worth) and 1,000 tiny files (1,070) took 1.3, 1.7, 0.7 to 2.4 and 1.1 to
// 2.8 times as long at 4 threads and more; lib/ (3,660) and 4,000 tiny
// files (4,300) 0.7 times at 8.
constexpr long long kLeastWork = 3000;

// A lookup costs about 2.8 microseconds here (4,000 targets 11 ms), the
// serial scan of a tiny file about 10 and of an 8 KiB one 50: a sample of
// 256 evenly spread is looked up, and every target up to 4,096 of them when
// the sample's mean is 8 KiB or more (a large file among small ones is
// then found at 5 % of the work at most; among tiny files it is missed).
constexpr size_t kSample = 256;
constexpr size_t kSizeEveryOneUpTo = 4096;
constexpr long long kMeanWorthSizingAll = 8192;

}  // namespace

unsigned ThreadsWorthStarting(unsigned asked) {
  unsigned threads = asked < kMostThreads ? asked : kMostThreads;
  return threads < kFewestThreads ? 1 : threads;
}

unsigned ThreadsToScanWith(unsigned asked, const TargetsAtHand& targets) {
  unsigned threads = ThreadsWorthStarting(asked);
  if (threads == 1) return 1;
  long long bytes = 0;  // of all targets, as the sizes looked up tell
  if (targets.sized > 0) {
    bytes = static_cast<long long>(static_cast<double>(targets.sizedBytes) / static_cast<double>(targets.sized) *
                                   static_cast<double>(targets.count));
  }
  if (static_cast<long long>(targets.count) + bytes / kBytesLikeAFile < kLeastWork) return 1;
  // The file's own scan is then the run's length, and a worker that holds
  // its record ahead only adds the memory and the replay: with one file of
  // 25 % and 50 % of the bytes among 2,000, 8 threads took 0.6 and 0.9 times
  // the serial time; of 75 % and 93 %, 1.1 and 1.3 times.
  if (targets.largest * 2 > targets.sizedBytes) return 1;
  return threads;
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

unsigned ThreadsForTargets(unsigned asked, const NameList& targets) {
  if (ThreadsWorthStarting(asked) == 1) return 1;
  return ThreadsToScanWith(asked, LookAtTargets(targets));
}
