// Work done ahead of its turn. A consumer needs the results of jobs
// 0, 1, 2, ... in that order; helper threads each claim the next job not
// begun, within a window past the consumer's turn, and publish its result.
// At a job's turn the consumer takes the result when it is made, and does
// the job itself otherwise. It never waits for a helper: a consumer that
// waits for the job being made rides the helpers' front from then on, each
// job ready only when its helper is done, where doing one itself gets it
// ahead of them again; the helper it caught leaves the next job to it as
// well, or the two would meet at every job from then on. On the stop
// everything held is given back.
//
// The states of a job and the function that moves it:
//   waiting -> claimed  a helper begins it (AheadClaim)
//   waiting -> taken    the consumer gets there first (AheadTake, AheadPass)
//   claimed -> ready    its result is made, or none (AheadPublish)
//   claimed -> taken    the consumer does it itself (AheadTake, AheadPass);
//                       the result is given back when it comes (AheadPublish)
//   ready   -> taken    the consumer takes the result (AheadTake), or went
//                       past the job (AheadPass) or stopped (AheadStop): the
//                       result is given back
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/platform.h"

enum AheadState : int { kAheadWaiting, kAheadClaimed, kAheadReady, kAheadTaken };

struct AheadJob {
  // A helper may read it while it makes the job: taken means the result
  // will not be used.
  std::atomic<int> state{kAheadWaiting};
  void* result = nullptr;  // when ready: the result, or none
  size_t bytes = 0;        // what the result holds, counted against heldLimit
};

struct AheadWork {
  // Set by AheadPrepare and the caller before AheadStart; read-only after.
  AheadJob* jobs = nullptr;
  size_t count = 0;
  size_t window = 0;            // helpers go at most this many jobs past the turn
  size_t heldLimit = SIZE_MAX;  // and begin no job but the turn's while results hold this many bytes
  void (*giveBack)(void* context, void* result) = nullptr;  // under lock; must not allocate
  void* context = nullptr;

  std::mutex lock;  // guards what follows, unless atomic
  std::condition_variable helpersWake;
  std::condition_variable consumerWake;
  std::vector<PlatformThread> threads;
  bool stop = false;               // the helpers are to end
  bool stopped = false;            // the consumer's: the rest it does itself
  bool choreDue = false;           // AheadAskChore was called
  std::atomic<size_t> turn{0};     // the job the consumer is at
  std::atomic<size_t> held{0};     // bytes of the results ready
  size_t nextClaim = 0;
  size_t helpersWaiting = 0;
  size_t wakeAt = SIZE_MAX;        // the turn at which waiting helpers have room again
  size_t consumerWaitsFor = SIZE_MAX;
};

// Makes count jobs, all waiting. Throws std::bad_alloc when memory is short
// (with AllocationFailureThrows).
void AheadPrepare(AheadWork& work, size_t count, size_t window);

// Starts up to count helpers running body(argument); a thread that cannot
// be had leaves the work to the others. The number started: with none, the
// consumer does every job itself.
size_t AheadStart(AheadWork& work, size_t count, void (*body)(void*), void* argument);

// ---- On a helper ----

enum AheadClaimed { kAheadEnd, kAheadJobClaimed, kAheadChore };

// Under guard (of work.lock): waits for a job to claim, and claims it (job).
// kAheadChore when AheadAskChore was called meanwhile; kAheadEnd at the stop
// or when no job is left.
AheadClaimed AheadClaim(AheadWork& work, std::unique_lock<std::mutex>& guard, size_t& job);

// Hands the result of a claimed job (none when the helper could not make
// it: the consumer does the job). A result no longer needed is given back.
void AheadPublish(AheadWork& work, size_t job, void* result, size_t bytes);

// Under the lock: one waiting helper returns from AheadClaim with kAheadChore.
void AheadAskChore(AheadWork& work);

// ---- On the consumer ----

// The result of job (at or after the turn), which the consumer then owns.
// None when the consumer is to do the job itself: not begun, still being
// made, taken before, not made, or the work stopped.
void* AheadTake(AheadWork& work, size_t job);

// The consumer is done with the job at its turn and moves on to the next.
void AheadPass(AheadWork& work);

// Waits until the jobs before end are made or taken (for tests: each is
// then taken as made).
void AheadWaitFor(AheadWork& work, size_t end);

// Stops the helpers, waits for them to end and gives back every result
// held. From then on AheadTake gives none. Nothing to stop is no fault.
void AheadStop(AheadWork& work);

// Stops and releases the jobs.
void AheadRelease(AheadWork& work);
