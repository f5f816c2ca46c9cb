#include "common/ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// Jobs whose result is the job's number plus one, held as a pointer, of one
// byte each. Every result made must come back exactly once: taken by the
// consumer or given back.
struct Numbers {
  AheadWork work;
  size_t failEvery = 0;           // a helper fails every job of a multiple of this
  size_t holdJob = SIZE_MAX;      // a helper busy with this job waits for release
  bool holding = false;           // under lock: it is busy with it
  bool release = false;           // under lock
  std::condition_variable changed;
  std::atomic<size_t> made{0};
  std::atomic<size_t> givenBack{0};
  std::atomic<size_t> outOfBounds{0};  // jobs claimed past the window or the bytes held
  std::vector<std::vector<size_t>> claims;  // under lock, in the order each helper claimed
  std::atomic<size_t> helperIds{0};
};

void CountGivenBack(void* context, void* result) {
  Numbers& n = *static_cast<Numbers*>(context);
  EXPECT_NE(result, nullptr);
  ++n.givenBack;
}

void MakeNumbers(void* argument) {
  Numbers& n = *static_cast<Numbers*>(argument);
  size_t self = n.helperIds++;
  for (;;) {
    size_t job = SIZE_MAX;
    {
      std::unique_lock<std::mutex> guard(n.work.lock);
      if (AheadClaim(n.work, guard, job) != kAheadJobClaimed) break;
      size_t turn = n.work.turn.load();
      if (job >= turn + n.work.window || (job != turn && n.work.held.load() >= n.work.heldLimit)) ++n.outOfBounds;
      n.claims[self].push_back(job);
      if (job == n.holdJob) {
        n.holding = true;
        n.changed.notify_all();
        n.changed.wait(guard, [&] { return n.release; });
      }
    }
    if (n.failEvery != 0 && job % n.failEvery == 0) {
      AheadPublish(n.work, job, nullptr, 0);
      continue;
    }
    ++n.made;
    AheadPublish(n.work, job, reinterpret_cast<void*>(job + 1), 1);
  }
}

void Prepare(Numbers& n, size_t count, size_t window, size_t helpers) {
  AheadPrepare(n.work, count, window);
  n.work.giveBack = CountGivenBack;
  n.work.context = &n;
  n.claims.resize(helpers);
}

void WaitUntilHolding(Numbers& n) {
  std::unique_lock<std::mutex> guard(n.work.lock);
  n.changed.wait(guard, [&] { return n.holding; });
}

// count jobs and one helper, busy with job 0 until released.
void StartHeldAtJobZero(Numbers& n, size_t count) {
  n.holdJob = 0;
  Prepare(n, count, count, 1);
  ASSERT_EQ(AheadStart(n.work, 1, MakeNumbers, &n), 1u);
  WaitUntilHolding(n);
}

void Release(Numbers& n) {
  std::lock_guard<std::mutex> guard(n.work.lock);
  n.release = true;
  n.changed.notify_all();
}

// The consumer walks every job in order, taking what was made and doing
// the rest itself (now and then it lets the helpers get ahead); every
// result is the job's own, helpers stay within the window and the bytes
// held, each claims in increasing order and no job is claimed twice. Jobs a
// helper failed, and jobs the consumer passes without taking, come to
// nothing or back.
TEST(Ahead, JobsAreTakenInOrderAndEveryResultComesBackOnce) {
  Numbers n;
  n.failEvery = 7;
  Prepare(n, 2000, 16, 4);
  n.work.heldLimit = 6;
  ASSERT_EQ(AheadStart(n.work, 4, MakeNumbers, &n), 4u);
  size_t taken = 0, doneHere = 0, failedTaken = 0;
  for (size_t i = 0; i < 2000; ++i) {
    if (i % 100 == 0) AheadWaitFor(n.work, i + 4);
    if (i % 50 == 49) {  // passed over without a look
      AheadPass(n.work);
      continue;
    }
    void* result = AheadTake(n.work, i);
    if (result != nullptr) {
      EXPECT_EQ(result, reinterpret_cast<void*>(i + 1));
      if (i % 7 == 0) ++failedTaken;
      ++taken;
    } else {
      ++doneHere;
    }
    AheadPass(n.work);
  }
  AheadRelease(n.work);
  EXPECT_EQ(failedTaken, 0u);
  EXPECT_EQ(n.outOfBounds.load(), 0u);
  EXPECT_EQ(n.made.load(), taken + n.givenBack.load());
  EXPECT_GT(taken, 0u);
  std::vector<int> claimedTimes(2000, 0);
  for (const std::vector<size_t>& claims : n.claims) {
    for (size_t k = 0; k < claims.size(); ++k) {
      ++claimedTimes[claims[k]];
      if (k > 0) {
        EXPECT_LT(claims[k - 1], claims[k]);
      }
    }
  }
  for (size_t i = 0; i < 2000; ++i) EXPECT_LE(claimedTimes[i], 1) << i;
  // Everything the consumer did not take, it did itself.
  EXPECT_EQ(taken + doneHere + 2000 / 50, 2000u);
}

// A job nobody began is the consumer's at once, also ahead of its turn (an
// include reaching a later target), and no helper begins it afterwards.
// With no helper at all the consumer does every job.
TEST(Ahead, TheConsumerDoesAJobNobodyBegan) {
  Numbers n;
  Prepare(n, 10, 2, 1);
  EXPECT_EQ(AheadStart(n.work, 0, MakeNumbers, &n), 0u);
  EXPECT_EQ(AheadTake(n.work, 5), nullptr);
  EXPECT_EQ(n.work.jobs[5].state.load(), kAheadTaken);
  ASSERT_EQ(AheadStart(n.work, 1, MakeNumbers, &n), 1u);
  for (size_t i = 0; i < 10; ++i) {
    if (i == 5) {
      EXPECT_EQ(AheadTake(n.work, i), nullptr);
    }
    AheadPass(n.work);
  }
  AheadRelease(n.work);
  for (size_t job : n.claims[0]) EXPECT_NE(job, 5u);
  EXPECT_EQ(n.made.load(), n.givenBack.load());

  Numbers none;
  Prepare(none, 3, 2, 0);
  EXPECT_EQ(AheadStart(none.work, 0, MakeNumbers, &none), 0u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(AheadTake(none.work, i), nullptr);
    AheadPass(none.work);
  }
  AheadRelease(none.work);
  AheadRelease(none.work);  // twice is no fault
}

// At a job a helper is still making, the consumer does the job itself and
// the result is given back when it comes. AheadWaitFor waits for it.
TEST(Ahead, AJobStillBeingMadeIsTheConsumersUnlessWaitedFor) {
  for (bool waitFor : {true, false}) {
    SCOPED_TRACE(waitFor ? "waited for" : "not waited for");
    Numbers n;
    ASSERT_NO_FATAL_FAILURE(StartHeldAtJobZero(n, 1));
    if (waitFor) {
      std::atomic<bool> released{false};
      std::thread releaser([&] {
        released = true;
        Release(n);
      });
      AheadWaitFor(n.work, 1);
      EXPECT_TRUE(released.load());  // it came back only after the result was made
      releaser.join();
      EXPECT_EQ(AheadTake(n.work, 0), reinterpret_cast<void*>(1));
    } else {
      EXPECT_EQ(AheadTake(n.work, 0), nullptr);
      Release(n);
    }
    AheadPass(n.work);
    AheadRelease(n.work);
    EXPECT_EQ(n.made.load(), 1u);
    EXPECT_EQ(n.givenBack.load(), waitFor ? 0u : 1u);
  }
}

// A helper whose job the consumer is doing itself leaves the next job to
// the consumer too, rather than be caught at it again; a job the consumer
// went past leaves nothing.
TEST(Ahead, AHelperCaughtAtTheTurnLeavesTheNextJobToTheConsumer) {
  for (bool takenAtItsTurn : {true, false}) {
    SCOPED_TRACE(takenAtItsTurn ? "taken at its turn" : "passed");
    Numbers n;
    ASSERT_NO_FATAL_FAILURE(StartHeldAtJobZero(n, 4));
    if (takenAtItsTurn) {
      EXPECT_EQ(AheadTake(n.work, 0), nullptr);
    } else {
      AheadPass(n.work);
    }
    Release(n);
    // The helper has given job 0 back once it claimed another.
    for (int tries = 0; tries < 5000; ++tries) {
      {
        std::lock_guard<std::mutex> guard(n.work.lock);
        if (n.claims[0].size() >= 2) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (takenAtItsTurn) {
      AheadPass(n.work);
      EXPECT_EQ(AheadTake(n.work, 1), nullptr);
      AheadPass(n.work);
    }
    AheadWaitFor(n.work, 4);
    for (size_t job = 2; job < 4; ++job) EXPECT_EQ(AheadTake(n.work, job), reinterpret_cast<void*>(job + 1));
    AheadRelease(n.work);
    std::lock_guard<std::mutex> guard(n.work.lock);
    EXPECT_EQ(n.claims[0], takenAtItsTurn ? std::vector<size_t>({0, 2, 3}) : std::vector<size_t>({0, 1, 2, 3}));
    EXPECT_EQ(n.givenBack.load(), takenAtItsTurn ? 1u : 2u);
  }
}

// The stop waits for a helper busy with a job, and what it made then, and
// every result not taken yet, is given back; after it the consumer does
// every job itself.
TEST(Ahead, StopWhileAHelperIsBusyGivesBackWhatIsHeld) {
  Numbers n;
  n.holdJob = 3;
  Prepare(n, 100, 8, 2);
  ASSERT_EQ(AheadStart(n.work, 2, MakeNumbers, &n), 2u);
  WaitUntilHolding(n);
  std::thread releaser([&] {
    for (;;) {
      std::lock_guard<std::mutex> guard(n.work.lock);
      if (n.work.stop) break;
    }
    Release(n);
  });
  AheadStop(n.work);
  releaser.join();
  EXPECT_GE(n.made.load(), 1u);
  EXPECT_EQ(n.made.load(), n.givenBack.load());
  EXPECT_EQ(n.work.held.load(), 0u);
  for (size_t i = 0; i < 100; ++i) EXPECT_EQ(AheadTake(n.work, i), nullptr);
  AheadRelease(n.work);
}

// A chore asked for wakes a helper waiting for room.
TEST(Ahead, AChoreWakesAWaitingHelper) {
  struct Chores {
    AheadWork work;
    size_t chores = 0;
  } c;
  AheadPrepare(c.work, 4, 1);
  auto body = [](void* argument) {
    Chores& c = *static_cast<Chores*>(argument);
    std::unique_lock<std::mutex> guard(c.work.lock);
    size_t job;
    for (AheadClaimed got; (got = AheadClaim(c.work, guard, job)) != kAheadEnd;) {
      if (got == kAheadChore) ++c.chores;
      if (got != kAheadJobClaimed) continue;
      guard.unlock();
      AheadPublish(c.work, job, nullptr, 0);
      guard.lock();
    }
  };
  ASSERT_EQ(AheadStart(c.work, 1, body, &c), 1u);
  AheadWaitFor(c.work, 1);  // job 0 done: the helper waits for the turn to move
  {
    std::lock_guard<std::mutex> guard(c.work.lock);
    AheadAskChore(c.work);
  }
  for (;;) {
    std::lock_guard<std::mutex> guard(c.work.lock);
    if (c.chores == 1) break;
  }
  AheadRelease(c.work);
  EXPECT_EQ(c.chores, 1u);
}

}  // namespace
