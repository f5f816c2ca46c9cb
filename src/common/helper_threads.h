// Threads that do work ahead of the thread that starts them (the folders
// of a search listed ahead, the targets scanned ahead): one lock, one
// wake-up for the helpers, one stop flag, and the start and the stop of
// the threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/platform.h"

struct HelperThreads {
  std::mutex lock;
  std::condition_variable wake;  // the helpers wait here for work or the stop
  bool stop = false;             // under lock: the helpers are to end
  std::vector<PlatformThread> threads;
};

// Starts up to count threads running body(argument); a thread that cannot
// be had (no memory for it or its stack) leaves the work to the ones that
// could. The number started: with none, the caller does the work itself.
size_t StartHelpers(HelperThreads& helpers, size_t count, void (*body)(void*), void* argument);

// Sets stop, wakes every helper and waits for them all to end. A helper
// sees stop at its next wait on wake; what it holds it gives back itself.
// Nothing happens when none runs.
void StopHelpers(HelperThreads& helpers);

// Whether threads were started and not stopped yet.
inline bool HelpersRunning(const HelperThreads& helpers) { return !helpers.threads.empty(); }
