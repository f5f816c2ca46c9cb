#include "common/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/messages.h"
#include "common/report.h"
#include "platform/platform.h"

// Installed by the driver before anything is allocated for the run.
static void (*outOfMemoryHook)() = nullptr;

void SetOutOfMemoryHook(void (*closeFiles)()) { outOfMemoryHook = closeFiles; }

thread_local bool AllocationFailureThrows = false;

void DieOfMemory() {
  if (AllocationFailureThrows) throw std::bad_alloc();
  // A second exhaustion inside the hook goes straight to the exit.
  static bool dying = false;
  if (!dying) {
    dying = true;
    ReportError(kMsgNotEnoughMemory);
    if (outOfMemoryHook != nullptr) outOfMemoryHook();
  }
  PlatformExit(1);
}

static bool (*memoryShortHook)() = nullptr;

void SetMemoryShortHook(bool (*giveBack)()) { memoryShortHook = giveBack; }

static bool (*memorySpareHook)() = nullptr;
void SetMemorySpareHook(bool (*giveSpare)()) { memorySpareHook = giveSpare; }
bool GiveBackMemory() {
  // A worker of a parallel run gives up its work instead (DieOfMemory
  // throws there); what the hooks give back is the driving thread's.
  if (AllocationFailureThrows) return false;
  return (memoryShortHook != nullptr && memoryShortHook()) || (memorySpareHook != nullptr && memorySpareHook());
}

void HandleAllocationFailure() {
  if (AllocationFailureThrows) throw std::bad_alloc();
  if (!GiveBackMemory()) DieOfMemory();
}

void* AllocOrDie(size_t size) {
  for (;;) {
    void* block = std::malloc(size != 0 ? size : 1);
    if (block != nullptr) return block;
    if (!GiveBackMemory()) DieOfMemory();
  }
}

char* DupOrDie(const char* text) {
  size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(AllocOrDie(size));
  std::memcpy(copy, text, size);
  return copy;
}
