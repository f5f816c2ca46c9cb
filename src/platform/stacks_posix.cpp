// A new stack on the calling thread itself, by ucontext: no thread to start,
// and the thread's own state (its thread block, its malloc arena) stays.
// A new thread would cost a malloc arena of its own, whose 64 MiB of
// reserved address space a limit on it soon runs out of.
#if defined(__APPLE__)
// The ucontext calls are declared only for X/Open programs there.
#define _XOPEN_SOURCE 700
#define _DARWIN_C_SOURCE 1
#endif
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <pthread.h>

#include <cstdint>

#include "platform/platform.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZEMRAK_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEMRAK_ASAN_FIBERS 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ZEMRAK_TSAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEMRAK_TSAN_FIBERS 1
#endif
#endif
#ifdef ZEMRAK_ASAN_FIBERS
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef ZEMRAK_TSAN_FIBERS
#include <sanitizer/tsan_interface.h>
#endif

namespace {

// The lowest usable address of the stack this thread runs on, found at the
// first call on the thread's own stack and set for every new stack; 0
// until then.
thread_local uintptr_t stackLow = 0;

// When the stack's extent cannot be told, as much below the first call as
// any thread has.
constexpr size_t kAssumedStack = size_t{256} << 10;

uintptr_t FindStackLow(uintptr_t here) {
#if defined(__APPLE__)
  pthread_t self = pthread_self();
  uintptr_t top = reinterpret_cast<uintptr_t>(pthread_get_stackaddr_np(self));
  size_t size = pthread_get_stacksize_np(self);
  if (top > size && top - size < here) return top - size;
#else
  // For the main thread the size is what its limit lets the stack grow to.
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    void* address = nullptr;
    size_t size = 0;
    int got = pthread_attr_getstack(&attributes, &address, &size);
    pthread_attr_destroy(&attributes);
    uintptr_t low = reinterpret_cast<uintptr_t>(address);
    if (got == 0 && low != 0 && low < here) return low;
  }
#endif
  return here > kAssumedStack ? here - kAssumedStack : 1;
}

struct NewStack {
  void (*body)(void*);
  void* argument;
  ucontext_t caller;
  ucontext_t callee;
#ifdef ZEMRAK_ASAN_FIBERS
  const void* callerBottom;
  size_t callerSize;
#endif
#ifdef ZEMRAK_TSAN_FIBERS
  void* callerFiber;
#endif
};

// The stack being begun on this thread (makecontext passes no pointer).
thread_local NewStack* starting = nullptr;

void RunOnNewStack() {
  NewStack* s = starting;
#ifdef ZEMRAK_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(nullptr, &s->callerBottom, &s->callerSize);
#endif
  s->body(s->argument);
  // Back to the caller through uc_link; this stack is not used again.
#ifdef ZEMRAK_ASAN_FIBERS
  __sanitizer_start_switch_fiber(nullptr, s->callerBottom, s->callerSize);
#endif
#ifdef ZEMRAK_TSAN_FIBERS
  __tsan_switch_to_fiber(s->callerFiber, 0);
#endif
}

}  // namespace

size_t PlatformStackLeft() {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (stackLow == 0) stackLow = FindStackLow(here);
  return here > stackLow ? here - stackLow : 0;
}

bool PlatformRunOnNewStack(void (*body)(void*), void* argument, size_t stackBytes) {
  // Found for the thread's own stack before another is taken.
  PlatformStackLeft();
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t size = (stackBytes + page - 1) / page * page;
  // A guard page below the stack: running over it faults at once.
  void* block = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return false;
  unsigned char* low = static_cast<unsigned char*>(block) + page;
  NewStack s;
  s.body = body;
  s.argument = argument;
  bool ran = mprotect(block, page, PROT_NONE) == 0 && getcontext(&s.callee) == 0;
  if (ran) {
    s.callee.uc_stack.ss_sp = low;
    s.callee.uc_stack.ss_size = size;
    s.callee.uc_link = &s.caller;
    makecontext(&s.callee, RunOnNewStack, 0);
    NewStack* outerStarting = starting;
    uintptr_t outerLow = stackLow;
    starting = &s;
    stackLow = reinterpret_cast<uintptr_t>(low);
#ifdef ZEMRAK_TSAN_FIBERS
    s.callerFiber = __tsan_get_current_fiber();
    void* fiber = __tsan_create_fiber(0);
    __tsan_switch_to_fiber(fiber, 0);
#endif
#ifdef ZEMRAK_ASAN_FIBERS
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, low, size);
#endif
    ran = swapcontext(&s.caller, &s.callee) == 0;
#ifdef ZEMRAK_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
#ifdef ZEMRAK_TSAN_FIBERS
    __tsan_destroy_fiber(fiber);
#endif
    stackLow = outerLow;
    starting = outerStarting;
  }
  munmap(block, size + page);
  return ran;
}
