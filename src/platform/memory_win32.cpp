#include <malloc.h>

#include <cstdlib>

#include "platform/platform.h"

void* PlatformAllocTable(size_t size) { return std::calloc(1, size); }

void PlatformFreeTable(void* block, size_t) { std::free(block); }

// The Windows heap gives large blocks back to the system when they are freed.
void PlatformReturnLargeBlocks() {}

void PlatformTrimHeap() { _heapmin(); }
