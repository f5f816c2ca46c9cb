#include "common/ahead.h"

#include <new>

#include "common/memory.h"

void AheadPrepare(AheadWork& work, size_t count, size_t window) {
  work.jobs = new AheadJob[count];
  work.count = count;
  work.window = window;
}

size_t AheadStart(AheadWork& work, size_t count, void (*body)(void*), void* argument) {
  // Memory short now leaves the work to the consumer rather than end the run.
  const bool throws = AllocationFailureThrows;
  AllocationFailureThrows = true;
  try {
    work.threads.reserve(count);
  } catch (const std::bad_alloc&) {
    AllocationFailureThrows = throws;
    return 0;
  }
  AllocationFailureThrows = throws;
  size_t started = 0;
  for (; started < count; ++started) {
    PlatformThread thread;
    if (!PlatformStartThread(body, argument, thread)) break;
    work.threads.push_back(thread);
  }
  return started;
}

AheadClaimed AheadClaim(AheadWork& work, std::unique_lock<std::mutex>& guard, size_t& job) {
  for (;;) {
    const size_t turn = work.turn.load(std::memory_order_relaxed);
    if (work.stop || turn >= work.count) return kAheadEnd;
    if (work.choreDue) {
      work.choreDue = false;
      return kAheadChore;
    }
    if (work.nextClaim < turn) work.nextClaim = turn;
    // The job at the turn is always begun; past it, only while the results
    // held leave room.
    while (work.nextClaim < work.count && work.nextClaim < turn + work.window &&
           (work.nextClaim == turn || work.held.load(std::memory_order_relaxed) < work.heldLimit)) {
      size_t i = work.nextClaim++;
      int expected = kAheadWaiting;
      if (work.jobs[i].state.compare_exchange_strong(expected, kAheadClaimed)) {
        job = i;
        return kAheadJobClaimed;
      }
    }
    // Woken when half the window is free again, or at the next turn when
    // it was the bytes held: not at every turn.
    size_t wakeAt = work.nextClaim >= turn + work.window ? work.nextClaim - work.window / 2 : turn + 1;
    if (wakeAt < work.wakeAt) work.wakeAt = wakeAt;
    ++work.helpersWaiting;
    work.helpersWake.wait(guard);
    --work.helpersWaiting;
  }
}

void AheadPublish(AheadWork& work, size_t job, void* result, size_t bytes) {
  std::lock_guard<std::mutex> guard(work.lock);
  AheadJob& j = work.jobs[job];
  j.result = result;
  j.bytes = bytes;
  work.held.fetch_add(bytes);
  int expected = kAheadClaimed;
  if (j.state.compare_exchange_strong(expected, kAheadReady)) {
    if (work.consumerWaitsFor == job) work.consumerWake.notify_one();
    return;
  }
  // The consumer did it itself or went past it: never needed.
  work.held.fetch_sub(bytes);
  j.result = nullptr;
  if (result != nullptr) work.giveBack(work.context, result);
  // The consumer is at the job, doing it itself. A helper that began the
  // next one now would be caught at it again when the consumer is done,
  // and again at each job after: that one is left to the consumer.
  if (job == work.turn.load(std::memory_order_relaxed) && work.nextClaim == job + 1 && job + 1 < work.count)
    ++work.nextClaim;
}

void AheadAskChore(AheadWork& work) {
  work.choreDue = true;
  if (work.helpersWaiting > 0) work.helpersWake.notify_one();
}

void* AheadTake(AheadWork& work, size_t job) {
  if (work.stopped || job >= work.count) return nullptr;
  AheadJob& j = work.jobs[job];
  int state = j.state.exchange(kAheadTaken);
  if (state != kAheadReady) return nullptr;
  void* result = j.result;
  j.result = nullptr;
  work.held.fetch_sub(j.bytes);
  return result;
}

void AheadPass(AheadWork& work) {
  std::lock_guard<std::mutex> guard(work.lock);
  const size_t turn = work.turn.load(std::memory_order_relaxed);
  if (turn < work.count) {
    // Done before its turn (or passed over): a result made is never used.
    // One still being made is given back by its helper, which sees the
    // turn gone past it.
    AheadJob& j = work.jobs[turn];
    if (j.state.exchange(kAheadTaken) == kAheadReady) {
      work.held.fetch_sub(j.bytes);
      if (j.result != nullptr) work.giveBack(work.context, j.result);
      j.result = nullptr;
    }
  }
  work.turn.store(turn + 1);
  if (work.helpersWaiting > 0 && turn + 1 >= work.wakeAt) {
    work.wakeAt = SIZE_MAX;
    work.helpersWake.notify_all();
  }
}

void AheadWaitFor(AheadWork& work, size_t end) {
  if (end > work.count) end = work.count;
  std::unique_lock<std::mutex> guard(work.lock);
  for (size_t i = 0; i < end && !work.stop; ++i) {
    work.consumerWaitsFor = i;
    work.consumerWake.wait(guard, [&] {
      int state = work.jobs[i].state.load();
      return state == kAheadReady || state == kAheadTaken;
    });
  }
  work.consumerWaitsFor = SIZE_MAX;
}

void AheadStop(AheadWork& work) {
  if (!work.threads.empty()) {
    {
      std::lock_guard<std::mutex> guard(work.lock);
      work.stop = true;
      work.helpersWake.notify_all();
    }
    for (PlatformThread& thread : work.threads) PlatformJoinThread(thread);
    work.threads.clear();
  }
  std::lock_guard<std::mutex> guard(work.lock);
  work.stop = true;
  for (size_t i = 0; work.jobs != nullptr && i < work.count; ++i) {
    AheadJob& j = work.jobs[i];
    if (j.state.load() == kAheadReady && j.result != nullptr) work.giveBack(work.context, j.result);
    j.result = nullptr;
    j.state.store(kAheadTaken);
  }
  work.held.store(0);
  work.stopped = true;
}

void AheadRelease(AheadWork& work) {
  AheadStop(work);
  delete[] work.jobs;
  work.jobs = nullptr;
  work.count = 0;
}
