#include <malloc.h>
#include <sys/mman.h>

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

void PlatformFreeTable(void* block, size_t size) {
  if (block == nullptr) return;
  if (size < kHugePage) {
    std::free(block);
    return;
  }
  munmap(block, (size + kHugePage - 1) & ~(kHugePage - 1));
}

// A fixed threshold: the C library would otherwise raise it each time such
// a block is freed, and keep the next ones in its arenas.
void PlatformReturnLargeBlocks() {
#ifdef M_MMAP_THRESHOLD
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void PlatformTrimHeap() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}
