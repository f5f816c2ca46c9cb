#include <windows.h>
#include <process.h>

#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "platform/thread_block.h"

// Windows 8 and later; declared by the headers only for programs that
// require them.
extern "C" __declspec(dllimport) void WINAPI GetCurrentThreadStackLimits(PULONG_PTR low, PULONG_PTR high);

namespace {

// The last pages of a stack's reservation are never given to it: touching
// them is a stack overflow.
constexpr uintptr_t kGuardBytes = 16 << 10;

struct NewStackRun {
  void (*body)(void*);
  void* argument;
  void* callerBlock;
};

unsigned __stdcall RunOnThisStack(void* run) {
  NewStackRun* r = static_cast<NewStackRun*>(run);
  std::memcpy(PlatformThreadBlock(), r->callerBlock, kThreadBlockBytes);
  r->body(r->argument);
  std::memcpy(r->callerBlock, PlatformThreadBlock(), kThreadBlockBytes);
  return 0;
}

}  // namespace

size_t PlatformStackLeft() {
  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  uintptr_t floor = static_cast<uintptr_t>(low) + kGuardBytes;
  return here > floor ? here - floor : 0;
}

bool PlatformRunOnNewStack(void (*body)(void*), void* argument, size_t stackBytes) {
  NewStackRun run{body, argument, PlatformThreadBlock()};
  uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), RunOnThisStack, &run,
                                    STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) return false;
  HANDLE thread = reinterpret_cast<HANDLE>(handle);
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}
