#include "targets/shared_names.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"

// Open addressing over 64-bit slots, each written once: the name's hash in
// the high half, a reference to its text in the low half, 0 for an empty
// slot. A reader needs no lock: the text is written before the slot that
// refers to it is published. A table that grows is copied, and the copy is
// published; readers still in the old one see it as it was, and the old
// ones are released with the set.

namespace {

constexpr unsigned kOffsetBits = 22;  // offsets within a block, in units of 4 bytes
constexpr size_t kBlockBytes = size_t{4} << kOffsetBits;  // 16 MiB
constexpr size_t kMaxBlocks = size_t{1} << (32 - kOffsetBits);

struct Table {
  size_t mask;  // slots - 1, a power of two minus one
  Table* older;
  std::atomic<uint64_t>* slots;
};

}  // namespace

// The names added lately, for SharedNamesAddedSince: two generations of a
// one-bit filter, each of the names added from its base on.
constexpr unsigned kFilterBits = 21;
constexpr size_t kFilterWords = (size_t{1} << kFilterBits) / 64;
constexpr size_t kGeneration = size_t{1} << 15;  // names a generation takes

// What every reader looks at, what the adding thread writes at each name,
// and what it alone reads are kept on lines of their own: a line that the
// adder writes while the readers look at it would move between the cores
// at every name added.
struct SharedNames {
  alignas(64) std::atomic<Table*> table;
  alignas(64) std::atomic<uint64_t> added;  // distinct names, stored after each is published
  alignas(64) size_t count;                 // the same, the adding thread's own
  uint64_t* recent;             // names since recentBase; none once the set is no longer shared
  uint64_t* older;              // names from olderBase to recentBase
  uint64_t recentBase;
  uint64_t olderBase;
  // Memory made ready by another thread (SharedNamesPrepare) before the
  // adding thread needs it: a block of texts of the size asked for, and
  // the slots of the next table, each page already touched. A block made
  // ready holds its size in bytes in its first eight until it is taken.
  alignas(64) std::atomic<size_t> blockWanted;  // bytes; 0 when none is wanted
  std::atomic<char*> blockReady;
  std::atomic<size_t> slotsWanted;  // slots; 0 when none are wanted
  std::atomic<void*> slotsReady;
  std::atomic<bool> preparing;
  bool shared;  // the adding thread's: false once SharedNamesStopSharing was called

  alignas(64) char* blocks[kMaxBlocks];  // the texts: a 32-bit length, then the bytes
  alignas(64) size_t blockSizes[kMaxBlocks];
  size_t blockCount;
  size_t used;  // bytes used in the last block
};

static Table* NewTable(size_t slotCount, Table* older, void* slots = nullptr) {
  Table* t = static_cast<Table*>(std::malloc(sizeof(Table)));
  if (t == nullptr) {
    if (slots != nullptr) PlatformFreeTable(slots, slotCount * sizeof(uint64_t));
    return nullptr;
  }
  if (slots == nullptr) slots = PlatformAllocTable(slotCount * sizeof(uint64_t));
  if (slots == nullptr) {
    std::free(t);
    return nullptr;
  }
  t->mask = slotCount - 1;
  t->older = older;
  t->slots = static_cast<std::atomic<uint64_t>*>(slots);
  return t;
}

SharedNames* SharedNamesCreate() {
  // Zeroed, and aligned as its lines ask.
  SharedNames* set = new (std::nothrow) SharedNames();
  if (set == nullptr) return nullptr;
  Table* t = NewTable(1024, nullptr);
  if (t == nullptr) {
    delete set;
    return nullptr;
  }
  set->table.store(t, std::memory_order_relaxed);
  set->shared = true;
  set->recent = static_cast<uint64_t*>(std::calloc(kFilterWords, sizeof(uint64_t)));
  set->older = static_cast<uint64_t*>(std::calloc(kFilterWords, sizeof(uint64_t)));
  if (set->recent == nullptr || set->older == nullptr) {
    SharedNamesDestroy(set);
    return nullptr;
  }
  return set;
}

static void FreeTables(Table* t) {
  while (t != nullptr) {
    Table* older = t->older;
    PlatformFreeTable(t->slots, (t->mask + 1) * sizeof(uint64_t));
    std::free(t);
    t = older;
  }
}

// Releases the memory made ready and asks for no more.
static void FreeReady(SharedNames& set) {
  set.blockWanted.store(0, std::memory_order_relaxed);
  set.slotsWanted.store(0, std::memory_order_relaxed);
  for (void* ready : {static_cast<void*>(set.blockReady.exchange(nullptr, std::memory_order_acquire)),
                      set.slotsReady.exchange(nullptr, std::memory_order_acquire)}) {
    if (ready != nullptr) PlatformFreeTable(ready, *static_cast<size_t*>(ready));
  }
}

void SharedNamesDestroy(SharedNames* set) {
  if (set == nullptr) return;
  FreeTables(set->table.load(std::memory_order_relaxed));
  for (size_t i = 0; i < set->blockCount; ++i) {
    PlatformFreeTable(set->blocks[i], set->blockSizes[i]);
  }
  FreeReady(*set);
  std::free(set->recent);
  std::free(set->older);
  delete set;
}

void SharedNamesStopSharing(SharedNames& set) {
  if (!set.shared) return;
  set.shared = false;
  FreeReady(set);
  Table* t = set.table.load(std::memory_order_relaxed);
  FreeTables(t->older);
  t->older = nullptr;
  std::free(set.recent);
  std::free(set.older);
  set.recent = nullptr;
  set.older = nullptr;
}

static inline const char* TextOf(const SharedNames& set, uint32_t ref, uint32_t& length) {
  uint32_t r = ref - 1;
  const char* p = set.blocks[r >> kOffsetBits] + (static_cast<size_t>(r & ((1u << kOffsetBits) - 1)) << 2);
  std::memcpy(&length, p, sizeof length);
  return p + sizeof length;
}

bool SharedNamesContains(const SharedNames& set, const char* text, size_t length, uint32_t hash) {
  const Table* t = set.table.load(std::memory_order_acquire);
  size_t i = hash & t->mask;
  for (;;) {
    uint64_t v = t->slots[i].load(std::memory_order_acquire);
    if (v == 0) return false;
    if (static_cast<uint32_t>(v >> 32) == hash) {
      uint32_t held;
      const char* bytes = TextOf(set, static_cast<uint32_t>(v), held);
      if (held == length && std::memcmp(bytes, text, length) == 0) return true;
    }
    i = (i + 1) & t->mask;
  }
}

void SharedNamesPrefetch(const SharedNames& set, uint32_t hash) {
  const Table* t = set.table.load(std::memory_order_acquire);
  __builtin_prefetch(&t->slots[hash & t->mask]);
}

void SharedNamesPrefetchText(const SharedNames& set, uint32_t hash) {
  const Table* t = set.table.load(std::memory_order_acquire);
  // The first few slots of the chain, which the earlier fetch brought in.
  for (size_t k = 0; k < 4; ++k) {
    uint64_t v = t->slots[(hash + k) & t->mask].load(std::memory_order_relaxed);
    if (v == 0) return;
    if (static_cast<uint32_t>(v >> 32) == hash) {
      uint32_t r = static_cast<uint32_t>(v) - 1;
      __builtin_prefetch(set.blocks[r >> kOffsetBits] + (static_cast<size_t>(r & ((1u << kOffsetBits) - 1)) << 2));
      return;
    }
  }
}

size_t SharedNamesCount(const SharedNames& set) { return set.count; }

uint64_t SharedNamesMark(const SharedNames& set) { return set.added.load(std::memory_order_acquire); }

// The filter's bit for a hash: other bits than the ones that place it in
// the table.
static inline uint32_t FilterBit(uint32_t hash) { return hash >> (32 - kFilterBits); }

static inline bool InFilter(const uint64_t* filter, uint32_t hash) {
  uint32_t bit = FilterBit(hash);
  return (filter[bit >> 6] >> (bit & 63)) & 1;
}

bool SharedNamesAddedSince(const SharedNames& set, const char* text, size_t length, uint32_t hash,
                           uint64_t mark) {
  if (mark >= set.count) return false;
  if (set.recent != nullptr && mark >= set.olderBase && !InFilter(set.recent, hash) && !InFilter(set.older, hash))
    return false;
  return SharedNamesContains(set, text, length, hash);
}

static void Remember(SharedNames& set, uint32_t hash) {
  if (!set.shared) return;
  if (set.count - set.recentBase >= kGeneration) {
    uint64_t* cleared = set.older;
    std::memset(cleared, 0, kFilterWords * sizeof(uint64_t));
    set.older = set.recent;
    set.recent = cleared;
    set.olderBase = set.recentBase;
    set.recentBase = set.count;
  }
  uint32_t bit = FilterBit(hash);
  set.recent[bit >> 6] |= uint64_t{1} << (bit & 63);
}

// Room for a text of length bytes; its reference (never 0), or 0 when memory
// runs out.
static uint32_t StoreText(SharedNames& set, const char* text, size_t length) {
  size_t size = (sizeof(uint32_t) + length + 3) & ~size_t{3};
  if (set.blockCount == 0 || set.used + size > set.blockSizes[set.blockCount - 1]) {
    if (set.blockCount == kMaxBlocks) return 0;
    // Blocks grow from 64 KiB to kBlockBytes, so that a small run takes
    // little; a text larger than a block gets a block of its own (only its
    // start needs an offset).
    size_t blockSize = set.blockCount == 0 ? size_t{64} << 10 : set.blockSizes[set.blockCount - 1] * 2;
    if (blockSize > kBlockBytes) blockSize = kBlockBytes;
    char* block = set.blockReady.exchange(nullptr, std::memory_order_acquire);
    if (block != nullptr) {
      size_t readySize;
      std::memcpy(&readySize, block, sizeof readySize);
      if (readySize >= size) {
        blockSize = readySize;
      } else {
        PlatformFreeTable(block, readySize);
        block = nullptr;
      }
    }
    if (block == nullptr) {
      if (blockSize < size) blockSize = size;
      block = static_cast<char*>(PlatformAllocTable(blockSize));
      if (block == nullptr) return 0;
    }
    // The next one is made ready while this one fills.
    if (set.shared)
      set.blockWanted.store(blockSize * 2 > kBlockBytes ? kBlockBytes : blockSize * 2, std::memory_order_release);
    set.blocks[set.blockCount] = block;
    set.blockSizes[set.blockCount] = blockSize;
    ++set.blockCount;
    set.used = 0;
  }
  char* p = set.blocks[set.blockCount - 1] + set.used;
  uint32_t held = static_cast<uint32_t>(length);
  std::memcpy(p, &held, sizeof held);
  std::memcpy(p + sizeof held, text, length);
  uint32_t ref = static_cast<uint32_t>(((set.blockCount - 1) << kOffsetBits) | (set.used >> 2)) + 1;
  set.used += size;
  return ref;
}

static bool Grow(SharedNames& set) {
  Table* old = set.table.load(std::memory_order_relaxed);
  size_t slotCount = (old->mask + 1) * 2;
  void* slots = set.slotsReady.exchange(nullptr, std::memory_order_acquire);
  if (slots != nullptr) {
    size_t readySize = *static_cast<size_t*>(slots);
    if (readySize == slotCount * sizeof(uint64_t)) {
      *static_cast<size_t*>(slots) = 0;
    } else {
      PlatformFreeTable(slots, readySize);
      slots = nullptr;
    }
  }
  set.slotsWanted.store(0, std::memory_order_relaxed);
  // With no reader left, the old table is released once copied.
  Table* t = NewTable(slotCount, set.shared ? old : nullptr, slots);
  if (t == nullptr) return false;
  for (size_t i = 0; i <= old->mask; ++i) {
    uint64_t v = old->slots[i].load(std::memory_order_relaxed);
    if (v == 0) continue;
    size_t j = static_cast<uint32_t>(v >> 32) & t->mask;
    while (t->slots[j].load(std::memory_order_relaxed) != 0) j = (j + 1) & t->mask;
    t->slots[j].store(v, std::memory_order_relaxed);
  }
  set.table.store(t, std::memory_order_release);
  if (!set.shared) FreeTables(old);
  return true;
}

bool SharedNamesAdd(SharedNames& set, const char* text, size_t length, uint32_t hash) {
  if (length > UINT32_MAX - 8) return false;
  Table* t = set.table.load(std::memory_order_relaxed);
  // At most 5 slots in 8 in use: probe chains stay short.
  if ((set.count + 1) * 8 > (t->mask + 1) * 5) {
    if (!Grow(set)) return false;
    t = set.table.load(std::memory_order_relaxed);
  }
  // One probe: it ends at the name, or at the empty slot it goes to.
  size_t i = hash & t->mask;
  for (;;) {
    uint64_t v = t->slots[i].load(std::memory_order_relaxed);
    if (v == 0) break;
    if (static_cast<uint32_t>(v >> 32) == hash) {
      uint32_t held;
      const char* bytes = TextOf(set, static_cast<uint32_t>(v), held);
      if (held == length && std::memcmp(bytes, text, length) == 0) return true;
    }
    i = (i + 1) & t->mask;
  }
  uint32_t ref = StoreText(set, text, length);
  if (ref == 0) return false;
  // A table is grown to twice its slots at 5 in 8 of them used, so it
  // starts with 5 in 16 used: at 7 in 16, the slots of the next one are
  // asked for.
  if (set.shared && (set.count + 1) * 16 == (t->mask + 1) * 7)
    set.slotsWanted.store((t->mask + 1) * 2, std::memory_order_release);
  t->slots[i].store((static_cast<uint64_t>(hash) << 32) | ref, std::memory_order_release);
  Remember(set, hash);
  ++set.count;
  set.added.store(set.count, std::memory_order_release);
  return true;
}

// Touches every page, so that the thread that takes the block meets no
// fault (a fresh page costs its first toucher the clearing of it).
static void TouchPages(void* block, size_t size) {
  volatile char* p = static_cast<volatile char*>(block);
  for (size_t i = 0; i < size; i += 4096) p[i] = 0;
}

void SharedNamesPrepare(SharedNames& set) {
  bool wanted = (set.blockWanted.load(std::memory_order_acquire) != 0 &&
                 set.blockReady.load(std::memory_order_relaxed) == nullptr) ||
                (set.slotsWanted.load(std::memory_order_acquire) != 0 &&
                 set.slotsReady.load(std::memory_order_relaxed) == nullptr);
  if (!wanted || set.preparing.exchange(true, std::memory_order_acquire)) return;
  size_t bytes = set.blockWanted.exchange(0, std::memory_order_acquire);
  if (bytes != 0 && set.blockReady.load(std::memory_order_relaxed) == nullptr) {
    void* block = PlatformAllocTable(bytes);
    if (block != nullptr) {
      TouchPages(block, bytes);
      std::memcpy(block, &bytes, sizeof bytes);
      set.blockReady.store(static_cast<char*>(block), std::memory_order_release);
    }
  }
  size_t slots = set.slotsWanted.exchange(0, std::memory_order_acquire);
  if (slots != 0 && set.slotsReady.load(std::memory_order_relaxed) == nullptr) {
    size_t size = slots * sizeof(uint64_t);
    void* block = PlatformAllocTable(size);
    if (block != nullptr) {
      TouchPages(block, size);
      *static_cast<size_t*>(block) = size;
      set.slotsReady.store(block, std::memory_order_release);
    }
  }
  set.preparing.store(false, std::memory_order_release);
}
