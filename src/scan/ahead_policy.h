// Whether scanning the targets ahead on other threads pays, decided before
// any file is read, from what is cheap to know then: the threads asked for,
// the number of targets and the sizes of some of them.
#pragma once

#include <cstddef>

#include "targets/name_list.h"

// What is known of the targets at the start of the run.
struct TargetsAtHand {
  size_t count = 0;          // files to process, in TargetFiles
  size_t sized = 0;          // of them, the files whose size was looked up
  long long sizedBytes = 0;  // the bytes of those
  long long largest = 0;     // the largest of those
};

// The bytes of all the targets, as the sizes looked up tell; -1 when none was.
long long ReckonedBytes(const TargetsAtHand& targets);

// The threads to scan with when asked threads are asked for (1: the serial
// run). Runs of several thousand tiny files or a few MB lose to one thread
// (files and bytes together, the bytes of all targets reckoned from those
// looked up), and so do two threads on files of less than 4 KiB on
// average; one file that holds more than half the bytes looked up bounds
// the run by its own scan. Past four, a thread is used for each further
// share of work that pays for its start, and beyond eight the thread that
// commits the records is the bound and more of them only cost, so at most
// eight are used.
unsigned ThreadsToScanWith(unsigned asked, const TargetsAtHand& targets);

// The most ThreadsToScanWith gives for asked, whatever the targets: at
// most eight.
unsigned ThreadsWorthStarting(unsigned asked);

// Counts the targets and looks up sizes: of an even sample of 256 of them
// (of all, when no more), and of the rest too when they are no more than
// 4,096 and the sample's mean is 8 KiB or more (a lookup costs about a
// quarter of the scan of a tiny file). Excluded targets count too.
TargetsAtHand LookAtTargets(const NameList& targets);

// ThreadsToScanWith for the targets of the run, looked at only when the
// threads asked for could be worth starting; what was seen goes to seen.
unsigned ThreadsForTargets(unsigned asked, const NameList& targets, TargetsAtHand* seen = nullptr);
