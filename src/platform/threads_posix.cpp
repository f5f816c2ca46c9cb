#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/thread_block.h"

thread_local ThreadBlock ThisThreadBlock = {};

namespace {

// Enough for a scan that follows no include; the default of 8 MiB a thread
// would use up a small address-space limit with a few threads.
constexpr size_t kStackBytes = size_t{1} << 20;

// The stack is the program's own, given back when the thread is joined:
// stacks the C library keeps for threads to come would hold address space
// that the run, gone serial for want of it, then needs.
struct Start {
  void (*body)(void*);
  void* argument;
  pthread_t id;
  void* stack;
  size_t stackSize;
};

void* Run(void* start) {
  Start* s = static_cast<Start*>(start);
  s->body(s->argument);
  return nullptr;
}

}  // namespace

bool PlatformStartThread(void (*body)(void*), void* argument, PlatformThread& thread) {
  Start* start = static_cast<Start*>(std::malloc(sizeof(Start)));
  if (start == nullptr) return false;
  start->body = body;
  start->argument = argument;
  // A guard page below the stack.
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  start->stackSize = kStackBytes + page;
  start->stack = mmap(nullptr, start->stackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  bool started = start->stack != MAP_FAILED && mprotect(start->stack, page, PROT_NONE) == 0;
  pthread_attr_t attributes;
  if (started && pthread_attr_init(&attributes) == 0) {
    started = pthread_attr_setstack(&attributes, static_cast<char*>(start->stack) + page, kStackBytes) == 0 &&
              pthread_create(&start->id, &attributes, Run, start) == 0;
    pthread_attr_destroy(&attributes);
  } else {
    started = false;
  }
  if (!started) {
    if (start->stack != MAP_FAILED) munmap(start->stack, start->stackSize);
    std::free(start);
    return false;
  }
  thread.handle = start;
  return true;
}

void PlatformJoinThread(PlatformThread& thread) {
  Start* start = static_cast<Start*>(thread.handle);
  if (start == nullptr) return;
  pthread_join(start->id, nullptr);
  munmap(start->stack, start->stackSize);
  std::free(start);
  thread.handle = nullptr;
}
