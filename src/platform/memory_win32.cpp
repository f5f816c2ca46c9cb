#include <malloc.h>

#include <cstdlib>

#include "platform/platform.h"

void* PlatformAllocTable(size_t size) { return std::calloc(1, size); }

void PlatformFreeTable(void* block, size_t) { std::free(block); }

// A heap block is given back whole or not at all.
bool PlatformShrinkTable(void*, size_t, size_t) { return false; }

// The Windows heap gives large blocks back to the system when they are freed.
void PlatformReturnLargeBlocks() {}

void PlatformTrimHeap() { _heapmin(); }
