#include "targets/shared_names.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"

// Open addressing over a table of fixed size. A slot's key is written once:
// the name's hash in the high half, a reference to its text in the low
// half, 0 while the slot is empty. The text is written before the key that
// refers to it is published, so a reader that sees the key sees the text.
// Each thread writes its texts into chunks of its own (its pen).

namespace {

constexpr unsigned kOffsetBits = 14;
constexpr size_t kChunkBytes = size_t{1} << kOffsetBits;
// A name is found within this many slots of the one its hash starts at.
constexpr size_t kProbes = 1024;

struct Slot {
  std::atomic<uint64_t> key;
  std::atomic<uint32_t> firstAdder;
  std::atomic<uint32_t> word;
};

}  // namespace

struct SharedNames {
  Slot* slots;
  size_t mask;
  unsigned char** chunks;  // each written by one pen; set before any key refers to it
  size_t chunkRoom;
  std::atomic<size_t> chunkCount;
};

SharedNames* SharedNamesCreate(size_t room) {
  size_t slots = 4096;
  while (slots < room + room / 3) slots *= 2;
  auto* set = new (std::nothrow) SharedNames;
  if (set == nullptr) return nullptr;
  set->mask = slots - 1;
  // Room for every name at the longest a scan makes, and a chunk begun by
  // each of many threads.
  set->chunkRoom = slots / (kChunkBytes / 128) + 64;
  set->chunkCount.store(0);
  set->slots = static_cast<Slot*>(PlatformAllocTable(slots * sizeof(Slot)));
  set->chunks = static_cast<unsigned char**>(std::calloc(set->chunkRoom, sizeof(unsigned char*)));
  if (set->slots == nullptr || set->chunks == nullptr) {
    SharedNamesDestroy(set);
    return nullptr;
  }
  return set;
}

void SharedNamesDestroy(SharedNames* set) {
  if (set == nullptr) return;
  if (set->chunks != nullptr) {
    for (size_t i = 0; i < set->chunkCount.load() && i < set->chunkRoom; ++i) std::free(set->chunks[i]);
    std::free(set->chunks);
  }
  if (set->slots != nullptr) PlatformFreeTable(set->slots, (set->mask + 1) * sizeof(Slot));
  delete set;
}

namespace {

const unsigned char* TextOf(const SharedNames& set, uint64_t key) {
  uint32_t ref = static_cast<uint32_t>(key);
  return set.chunks[(ref >> kOffsetBits) - 1] + (ref & (kChunkBytes - 1));
}

bool Holds(const SharedNames& set, uint64_t key, const char* text, size_t length) {
  const unsigned char* held = TextOf(set, key);
  return held[0] == length && std::memcmp(held + 1, text, length) == 0;
}

// Writes the text into the pen's chunk; the reference to it, 0 when memory
// or chunks ran out.
uint32_t Write(SharedNames& set, SharedNamesPen& pen, const char* text, size_t length) {
  if (pen.chunk == 0 || pen.used + length + 1 > kChunkBytes) {
    size_t chunk = set.chunkCount.fetch_add(1);
    if (chunk >= set.chunkRoom) return 0;
    set.chunks[chunk] = static_cast<unsigned char*>(std::malloc(kChunkBytes));
    if (set.chunks[chunk] == nullptr) return 0;
    pen.chunk = static_cast<uint32_t>(chunk) + 1;
    pen.used = 0;
  }
  unsigned char* at = set.chunks[pen.chunk - 1] + pen.used;
  at[0] = static_cast<unsigned char>(length);
  std::memcpy(at + 1, text, length);
  uint32_t ref = (pen.chunk << kOffsetBits) | pen.used;
  pen.used += static_cast<uint32_t>(length) + 1;
  return ref;
}

}  // namespace

uint32_t SharedNamesEnter(SharedNames& set, SharedNamesPen& pen, const char* text, size_t length, uint32_t hash) {
  if (length > 255) return kNoName;
  uint32_t ref = 0;
  size_t i = hash & set.mask;
  for (size_t probes = 0; probes < kProbes; ++probes, i = (i + 1) & set.mask) {
    uint64_t key = set.slots[i].key.load(std::memory_order_acquire);
    if (key == 0) {
      if (ref == 0 && (ref = Write(set, pen, text, length)) == 0) return kNoName;
      // On failure key is what another thread entered there meanwhile.
      if (set.slots[i].key.compare_exchange_strong(key, (uint64_t{hash} << 32) | ref, std::memory_order_acq_rel))
        return static_cast<uint32_t>(i);
    }
    if ((key >> 32) == hash && Holds(set, key, text, length)) {
      // Entered by another thread first: the text written here is not needed.
      if (ref != 0) pen.used -= static_cast<uint32_t>(length) + 1;
      return static_cast<uint32_t>(i);
    }
  }
  if (ref != 0) pen.used -= static_cast<uint32_t>(length) + 1;
  return kNoName;
}

uint32_t SharedNamesFind(const SharedNames& set, const char* text, size_t length, uint32_t hash) {
  size_t i = hash & set.mask;
  for (size_t probes = 0; probes < kProbes; ++probes, i = (i + 1) & set.mask) {
    uint64_t key = set.slots[i].key.load(std::memory_order_acquire);
    if (key == 0) return kNoName;
    if ((key >> 32) == hash && Holds(set, key, text, length)) return static_cast<uint32_t>(i);
  }
  return kNoName;
}

const char* SharedNamesText(const SharedNames& set, uint32_t id, size_t& length, uint32_t& hash) {
  uint64_t key = set.slots[id].key.load(std::memory_order_acquire);
  const unsigned char* held = TextOf(set, key);
  length = held[0];
  hash = static_cast<uint32_t>(key >> 32);
  return reinterpret_cast<const char*>(held + 1);
}

bool SharedNamesIsWord(const SharedNames& set, uint32_t id) {
  return set.slots[id].word.load(std::memory_order_acquire) != 0;
}

void SharedNamesMakeWord(SharedNames& set, uint32_t id) { set.slots[id].word.store(1, std::memory_order_release); }

void SharedNamesEachWord(const SharedNames& set, void (*f)(const char* text, size_t length, uint32_t hash)) {
  for (uint32_t id = 0; id <= set.mask; ++id) {
    if (!SharedNamesIsWord(set, id)) continue;
    size_t length;
    uint32_t hash;
    const char* text = SharedNamesText(set, id, length, hash);
    f(text, length, hash);
  }
}

uint32_t SharedNamesFirstAdder(const SharedNames& set, uint32_t id) {
  return set.slots[id].firstAdder.load(std::memory_order_relaxed);
}

void SharedNamesNoteAdder(SharedNames& set, uint32_t id, uint32_t target) {
  std::atomic<uint32_t>& first = set.slots[id].firstAdder;
  uint32_t held = first.load(std::memory_order_relaxed);
  while ((held == 0 || held > target + 1) &&
         !first.compare_exchange_weak(held, target + 1, std::memory_order_relaxed)) {
  }
}

void SharedNamesPrefetch(const SharedNames& set, uint32_t id) { __builtin_prefetch(&set.slots[id]); }

void SharedNamesPrefetchHash(const SharedNames& set, uint32_t hash) { __builtin_prefetch(&set.slots[hash & set.mask]); }

void SharedNamesTouch(SharedNames& set, size_t part, size_t parts) {
  const size_t slots = (set.mask + 1) / parts;
  constexpr size_t kSlotsInPage = 4096 / sizeof(Slot);
  for (size_t k = slots * part; k < slots * (part + 1); k += kSlotsInPage)
    set.slots[k].firstAdder.fetch_or(0, std::memory_order_relaxed);
}
