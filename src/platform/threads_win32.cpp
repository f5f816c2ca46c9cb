#include <windows.h>
#include <process.h>

#include <cstdlib>

#include "platform/platform.h"
#include "platform/thread_block.h"

// The template of every thread's block, in the TLS section between
// _tls_start (.tls) and _tls_end (.tls$ZZZ): the linker sorts the .tls$
// sections by name.
alignas(16) unsigned char ThreadBlockTemplate[kThreadBlockBytes] __attribute__((section(".tls$ZEMRAK"))) = {};

namespace {

// Enough for a scan that follows no include.
constexpr unsigned kStackBytes = 1u << 20;

struct Start {
  void (*body)(void*);
  void* argument;
};

unsigned __stdcall Run(void* start) {
  Start s = *static_cast<Start*>(start);
  std::free(start);
  s.body(s.argument);
  return 0;
}

}  // namespace

bool PlatformStartThread(void (*body)(void*), void* argument, PlatformThread& thread) {
  Start* start = static_cast<Start*>(std::malloc(sizeof(Start)));
  if (start == nullptr) return false;
  start->body = body;
  start->argument = argument;
  uintptr_t handle = _beginthreadex(nullptr, kStackBytes, Run, start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) {
    std::free(start);
    return false;
  }
  thread.handle = reinterpret_cast<void*>(handle);
  return true;
}

void PlatformJoinThread(PlatformThread& thread) {
  if (thread.handle == nullptr) return;
  HANDLE handle = static_cast<HANDLE>(thread.handle);
  WaitForSingleObject(handle, INFINITE);
  CloseHandle(handle);
  thread.handle = nullptr;
}
