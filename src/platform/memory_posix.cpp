#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/platform.h"

static const size_t kHugePage = 2u << 20;

// Tables of 2 MiB and more are mapped on their own and offered to the kernel
// for transparent huge pages: the random probes of a large name index would
// otherwise miss the TLB on nearly every access.
void* PlatformAllocTable(size_t size) {
  if (size < kHugePage) return std::calloc(1, size);
  size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
  void* block = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  madvise(block, rounded, MADV_HUGEPAGE);
#endif
  return block;
}

bool PlatformShrinkTable(void* block, size_t size, size_t keep) {
  if (size < kHugePage) return false;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t mapped = (size + kHugePage - 1) & ~(kHugePage - 1);
  size_t kept = (keep + page - 1) & ~(page - 1);
  if (kept >= mapped) return false;
  return munmap(static_cast<char*>(block) + kept, mapped - kept) == 0;
}

void PlatformFreeTable(void* block, size_t size) {
  if (block == nullptr) return;
  if (size < kHugePage) {
    std::free(block);
    return;
  }
  munmap(block, (size + kHugePage - 1) & ~(kHugePage - 1));
}

// A fixed threshold: the C library would otherwise raise it each time such
// a block is freed, and keep the next ones in its arenas. Under a limit on
// address space the blocks of the run gone serial must fit where the serial
// run's do: every thread allocates from the one arena (each other arena
// reserves 64 MiB of address space and keeps it after its thread ends),
// and blocks of 32 KiB and more are mapped on their own, so that freeing
// them gives their address space back rather than leave holes in the heap
// below blocks still in use. Whole kernel tree, 8 threads: with the C
// library's arenas the run ended short of memory at limits up to 700 MiB
// where one thread finishes from 322 MiB; with the one arena and 64 KiB it
// finished from 326 MiB, with 32 KiB from the one-thread edge. It costs
// about a third more time (3.3 s against 2.6 s; one thread 9.9 s), so it
// is done only under a limit.
void PlatformReturnLargeBlocks() {
#ifdef M_MMAP_THRESHOLD
  struct rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
#ifdef M_ARENA_MAX
    mallopt(M_ARENA_MAX, 1);
#endif
    mallopt(M_MMAP_THRESHOLD, 32 << 10);
  } else {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
  }
#endif
}

void PlatformTrimHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}
