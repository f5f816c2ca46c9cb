#include <pthread.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/thread_block.h"

namespace {

// The lowest address of this thread's stack, found at the first call on it;
// 0 until then.
thread_local uintptr_t stackLow = 0;

// When the stack's extent cannot be told, as much below the first call as
// any thread of ours has.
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

struct NewStackRun {
  void (*body)(void*);
  void* argument;
  void* callerBlock;
};

void* RunOnThisStack(void* run) {
  NewStackRun* r = static_cast<NewStackRun*>(run);
  std::memcpy(PlatformThreadBlock(), r->callerBlock, kThreadBlockBytes);
  r->body(r->argument);
  std::memcpy(r->callerBlock, PlatformThreadBlock(), kThreadBlockBytes);
  return nullptr;
}

}  // namespace

size_t PlatformStackLeft() {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (stackLow == 0) stackLow = FindStackLow(here);
  return here > stackLow ? here - stackLow : 0;
}

bool PlatformRunOnNewStack(void (*body)(void*), void* argument, size_t stackBytes) {
  NewStackRun run{body, argument, PlatformThreadBlock()};
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                 pthread_create(&thread, &attributes, RunOnThisStack, &run) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}
