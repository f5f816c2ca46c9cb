#include <pthread.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/thread_block.h"

thread_local ThreadBlock ThisThreadBlock = {};

namespace {

// Enough for a scan that follows no include; the default of 8 MiB a thread
// would use up a small address-space limit with a few threads.
constexpr size_t kStackBytes = size_t{1} << 20;

struct Start {
  void (*body)(void*);
  void* argument;
};

void* Run(void* start) {
  Start s = *static_cast<Start*>(start);
  std::free(start);
  s.body(s.argument);
  return nullptr;
}

}  // namespace

bool PlatformStartThread(void (*body)(void*), void* argument, PlatformThread& thread) {
  Start* start = static_cast<Start*>(std::malloc(sizeof(Start)));
  pthread_t* id = static_cast<pthread_t*>(std::malloc(sizeof(pthread_t)));
  if (start == nullptr || id == nullptr) {
    std::free(start);
    std::free(id);
    return false;
  }
  start->body = body;
  start->argument = argument;
  pthread_attr_t attributes;
  bool started = pthread_attr_init(&attributes) == 0;
  if (started) {
    pthread_attr_setstacksize(&attributes, kStackBytes);
    started = pthread_create(id, &attributes, Run, start) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!started) {
    std::free(start);
    std::free(id);
    return false;
  }
  thread.handle = id;
  return true;
}

void PlatformJoinThread(PlatformThread& thread) {
  pthread_t* id = static_cast<pthread_t*>(thread.handle);
  if (id == nullptr) return;
  pthread_join(*id, nullptr);
  std::free(id);
  thread.handle = nullptr;
}
