/*
 * Starts threads that share one lock, wake-up and stop flag, and later joins them; the thread list
 * is changed outside the lock, so starts and stops must not overlap.
 */
#include "common/helper_threads.h"

#include <new>

#include "common/memory.h"

size_t StartHelpers(HelperThreads& helpers, size_t count, void (*body)(void*), void* argument) {
  {
    std::lock_guard<std::mutex> guard(helpers.lock);
    helpers.stop = false;
  }
  // Memory short now leaves the work to the caller rather than end the run.
  const bool throws = AllocationFailureThrows;
  AllocationFailureThrows = true;
  try {
    // Room for every handle comes first, so push_back below cannot throw and lose a running
    // thread.
    helpers.threads.reserve(helpers.threads.size() + count);
  } catch (const std::bad_alloc&) {
    AllocationFailureThrows = throws;
    return 0;
  }
  AllocationFailureThrows = throws;
  size_t started = 0;
  for (; started < count; ++started) {
    PlatformThread thread;
    if (!PlatformStartThread(body, argument, thread)) break;
    helpers.threads.push_back(thread);
  }
  return started;
}

void StopHelpers(HelperThreads& helpers) {
  if (helpers.threads.empty()) return;
  {
    std::lock_guard<std::mutex> guard(helpers.lock);
    helpers.stop = true;
    helpers.wake.notify_all();
  }
  // Joined with the lock released: a waiting helper must retake it to see stop.
  for (PlatformThread& thread : helpers.threads) PlatformJoinThread(thread);
  helpers.threads.clear();
}
