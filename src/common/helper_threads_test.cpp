#include "common/helper_threads.h"

#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <vector>

namespace {

// Helpers that take numbered jobs from a queue, in order, and note what
// they took; a job of -1 keeps its helper busy until released.
struct Jobs {
  HelperThreads helpers;
  std::deque<int> queue;
  std::vector<int> taken;
  size_t busy = 0;
  bool release = false;
  std::condition_variable changed;
  size_t ended = 0;
};

void TakeJobs(void* argument) {
  Jobs& jobs = *static_cast<Jobs*>(argument);
  std::unique_lock<std::mutex> guard(jobs.helpers.lock);
  for (;;) {
    jobs.helpers.wake.wait(guard, [&] { return jobs.helpers.stop || !jobs.queue.empty(); });
    if (jobs.helpers.stop) break;
    int job = jobs.queue.front();
    jobs.queue.pop_front();
    jobs.taken.push_back(job);
    if (job == -1) {
      ++jobs.busy;
      jobs.changed.notify_all();
      // Busy: the stop is seen only once the work is done.
      jobs.changed.wait(guard, [&] { return jobs.release; });
      --jobs.busy;
    }
    jobs.changed.notify_all();
  }
  ++jobs.ended;
}

TEST(HelperThreads, TakeTheWorkInOrderAndEndAtTheStop) {
  Jobs jobs;
  ASSERT_EQ(StartHelpers(jobs.helpers, 3, TakeJobs, &jobs), 3u);
  EXPECT_TRUE(HelpersRunning(jobs.helpers));
  {
    std::unique_lock<std::mutex> guard(jobs.helpers.lock);
    for (int i = 0; i < 100; ++i) jobs.queue.push_back(i);
    jobs.helpers.wake.notify_all();
    jobs.changed.wait(guard, [&] { return jobs.taken.size() == 100; });
  }
  for (int i = 0; i < 100; ++i) EXPECT_EQ(jobs.taken[i], i);
  // All three wait for work when stopped, and all end.
  StopHelpers(jobs.helpers);
  EXPECT_FALSE(HelpersRunning(jobs.helpers));
  EXPECT_EQ(jobs.ended, 3u);
  // Started again, they take work again.
  ASSERT_EQ(StartHelpers(jobs.helpers, 1, TakeJobs, &jobs), 1u);
  {
    std::unique_lock<std::mutex> guard(jobs.helpers.lock);
    jobs.queue.push_back(100);
    jobs.helpers.wake.notify_all();
    jobs.changed.wait(guard, [&] { return jobs.taken.size() == 101; });
  }
  StopHelpers(jobs.helpers);
  EXPECT_EQ(jobs.taken.back(), 100);
  EXPECT_EQ(jobs.ended, 4u);
}

TEST(HelperThreads, StopWaitsForAHelperBusyWithItsWork) {
  Jobs jobs;
  ASSERT_EQ(StartHelpers(jobs.helpers, 2, TakeJobs, &jobs), 2u);
  {
    std::unique_lock<std::mutex> guard(jobs.helpers.lock);
    jobs.queue.push_back(-1);
    jobs.helpers.wake.notify_all();
    jobs.changed.wait(guard, [&] { return jobs.busy == 1; });
  }
  // The work ends only once the stop is asked for.
  std::thread releaser([&] {
    for (;;) {
      std::lock_guard<std::mutex> guard(jobs.helpers.lock);
      if (jobs.helpers.stop) break;
    }
    std::lock_guard<std::mutex> guard(jobs.helpers.lock);
    EXPECT_EQ(jobs.busy, 1u);
    jobs.release = true;
    jobs.changed.notify_all();
  });
  StopHelpers(jobs.helpers);
  releaser.join();
  EXPECT_EQ(jobs.ended, 2u);
  EXPECT_EQ(jobs.busy, 0u);
}

TEST(HelperThreads, NoneAskedForLeavesTheWorkToTheCaller) {
  Jobs jobs;
  EXPECT_EQ(StartHelpers(jobs.helpers, 0, TakeJobs, &jobs), 0u);
  EXPECT_FALSE(HelpersRunning(jobs.helpers));
  StopHelpers(jobs.helpers);  // nothing to stop
  EXPECT_EQ(jobs.ended, 0u);
}

}  // namespace
