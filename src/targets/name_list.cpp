#include "targets/name_list.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/memory.h"
#include "platform/platform.h"

NameList TargetFiles{nullptr, nullptr, true};
NameList DoneFiles;
NameList SkipNames;
NameList TypeNames;

const char* ProgramDir = "";
const char* CurrentDir = "";

// The index: an open-addressing table of the node that first received each
// distinct text. Each slot keeps the text's hash beside the node, so that a
// probe that meets another text costs no visit to that text's node: on a
// list of millions of macro names, those visits are cache misses. A slot
// holds a node, nothing, or the mark of a node that was released (so that
// probe chains stay intact).
//
// One thread adds; while the list is shared, others look texts up without a
// lock. A slot is published by the store of its node, after its hash, the
// node's text and the filter's bits; a table that grows is copied and the
// copy published, and the tables it replaced are kept, for the readers still
// in them, until the sharing ends.
struct IndexSlot {
  std::atomic<uint32_t> hash;
  std::atomic<uint32_t> number;  // of the text, in the order of ListMark
  std::atomic<NameNode*> node;
};

// While a list is shared: the texts added lately, for ListAddedSince, in
// two generations of a one-bit filter, each of the texts numbered from its
// base on. A lookup whose mark is recent is answered from them, without a
// visit to the index.
constexpr unsigned kRecentBits = 21;
constexpr size_t kRecentWords = (size_t{1} << kRecentBits) / 64;
constexpr uint32_t kGeneration = uint32_t{1} << 15;  // texts a generation takes

struct Sharing {
  uint64_t* recent;  // texts numbered from recentBase on
  uint64_t* older;   // from olderBase to recentBase
  uint32_t recentBase;
  uint32_t olderBase;
  uint64_t words[2 * kRecentWords];
};

// Other bits of the hash than those that place the text in the index.
static inline uint32_t RecentBit(uint32_t hash) { return hash >> (32 - kRecentBits); }

static inline bool InRecent(const uint64_t* filter, uint32_t hash) {
  return (filter[RecentBit(hash) >> 6] >> (RecentBit(hash) & 63)) & 1;
}

static void Remember(Sharing* sharing, uint32_t hash, uint32_t number) {
  if (number - sharing->recentBase >= kGeneration) {
    uint64_t* cleared = sharing->older;
    std::memset(cleared, 0, kRecentWords * sizeof(uint64_t));
    sharing->older = sharing->recent;
    sharing->recent = cleared;
    sharing->olderBase = sharing->recentBase;
    sharing->recentBase = number;
  }
  sharing->recent[RecentBit(hash) >> 6] |= uint64_t{1} << (RecentBit(hash) & 63);
}

// One table.
struct NameIndex {
  // What readers look at.
  size_t mask;  // slot count - 1, the count a power of two
  IndexSlot* slots;
  // Beside a large index, a filter of the texts it holds, two bits each in
  // one word: most texts looked for and not held are answered from it, and
  // it is a sixteenth of the index's size. Nothing for a small index, which
  // stays in the caches anyway.
  std::atomic<uint64_t>* filter;
  size_t filterMask;  // words - 1
  // What the adding thread writes at each text, on a line of its own: a
  // line written while the readers look at it would move between the cores.
  char apart[64];
  size_t occupied;               // nodes and released marks
  std::atomic<uint32_t> added;   // distinct texts ever added, stored after each is published
  Sharing* sharing;     // while shared
  NameIndex* outgrown;  // the tables this one replaced, while shared
};

// An index of this many slots and more gets a filter.
static const size_t kFilteredSlots = size_t{1} << 16;

static inline uint64_t FilterBits(uint32_t hash) {
  uint32_t mixed = hash * 0x9E3779B1u;
  return (uint64_t{1} << (mixed >> 26)) | (uint64_t{1} << ((mixed >> 20) & 63));
}

static inline std::atomic<uint64_t>& FilterWord(const NameIndex* index, uint32_t hash) {
  return index->filter[((hash >> 7) ^ (hash << 9)) & index->filterMask];
}

static NameNode* const kReleasedSlot = reinterpret_cast<NameNode*>(alignof(NameNode));

uint32_t NameHash(const char* text, size_t length) {
  // Eight bytes at a time; names are short, so the tail matters most.
  uint64_t h = (length + 1) * 0x9E3779B97F4A7C15ull;
  while (length >= 8) {
    uint64_t word;
    std::memcpy(&word, text, 8);
    h = (h ^ word) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 32;
    text += 8;
    length -= 8;
  }
  uint64_t tail = 0;
  for (size_t i = 0; i < length; ++i) tail |= static_cast<uint64_t>(static_cast<unsigned char>(text[i])) << (8 * i);
  h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

static inline void PrefetchSlots(const NameList& list, uint32_t hash) {
  const NameIndex* index = list.index.load(std::memory_order_acquire);
  if (index != nullptr) __builtin_prefetch(&index->slots[hash & index->mask]);
}

uint32_t ListPrefetch(const NameList& list, const char* text, size_t length) {
  uint32_t hash = NameHash(text, length);
  PrefetchSlots(list, hash);
  return hash;
}

void ListPrefetch(const NameList& list, uint32_t hash) { PrefetchSlots(list, hash); }

// Nodes of lists that are never released come from large blocks: a list of
// millions of macro names must not cost a heap block each.
// A block of the host's table memory; memory that ran out is asked back
// once before the run ends.
// With orNull, nullptr instead of the end of the run.
static void* TableOrDie(size_t bytes, bool orNull = false) {
  for (;;) {
    void* block = PlatformAllocTable(bytes);
    if (block != nullptr) return block;
    if (GiveBackMemory()) continue;
    if (orNull) return nullptr;
    DieOfMemory();
  }
}

static char* arenaNext = nullptr;
static size_t arenaLeft = 0;

static void* ArenaAlloc(size_t size) {
  size = (size + alignof(NameNode) - 1) & ~(alignof(NameNode) - 1);
  if (size > arenaLeft) {
    // Large blocks, so that the host can back them with large pages too;
    // when memory is short, small ones.
    size_t block = size > (8u << 20) ? size : (8u << 20);
    arenaNext = static_cast<char*>(TableOrDie(block, true));
    if (arenaNext == nullptr) {
      block = (size + 0xFFFF) & ~size_t{0xFFFF};
      arenaNext = static_cast<char*>(TableOrDie(block));
    }
    arenaLeft = block;
  }
  void* p = arenaNext;
  arenaNext += size;
  arenaLeft -= size;
  return p;
}

static bool SameText(const NameNode* node, const char* text, size_t length) {
  return node->length == length && std::memcmp(node->name, text, length) == 0;
}

static void FreeIndexes(NameIndex* index) {
  while (index != nullptr) {
    NameIndex* older = index->outgrown;
    PlatformFreeTable(index->slots, (index->mask + 1) * sizeof(IndexSlot));
    if (index->filter != nullptr) PlatformFreeTable(index->filter, (index->filterMask + 1) * sizeof(uint64_t));
    PlatformFreeTable(index, sizeof(NameIndex));
    index = older;
  }
}

// The slots and the filter are blocks of their own, whose sizes the host
// can back with large pages exactly.
static NameIndex* NewIndex(size_t slotCount, bool orNull = false) {
  void* block = TableOrDie(sizeof(NameIndex), orNull);
  if (block == nullptr) return nullptr;
  NameIndex* index = new (block) NameIndex();
  index->mask = slotCount - 1;
  index->slots = static_cast<IndexSlot*>(TableOrDie(slotCount * sizeof(IndexSlot), orNull));
  // Four bits for each slot: few texts not held find both of theirs set.
  size_t words = slotCount >= kFilteredSlots ? slotCount / 16 : 0;
  if (index->slots != nullptr && words != 0) {
    index->filter = static_cast<std::atomic<uint64_t>*>(TableOrDie(words * sizeof(uint64_t), orNull));
    index->filterMask = words - 1;
  }
  if (index->slots == nullptr || (words != 0 && index->filter == nullptr)) {
    if (index->slots == nullptr) index->mask = 0;
    FreeIndexes(index);
    return nullptr;
  }
  return index;
}

// Publishes text's slot, whose node is the first with that text.
static inline __attribute__((always_inline)) void Publish(NameIndex* index, IndexSlot* slot, uint32_t hash, uint32_t number, NameNode* node) {
  slot->hash.store(hash, std::memory_order_relaxed);
  slot->number.store(number, std::memory_order_relaxed);
  if (index->filter != nullptr) {
    std::atomic<uint64_t>& word = FilterWord(index, hash);
    word.store(word.load(std::memory_order_relaxed) | FilterBits(hash), std::memory_order_relaxed);
  }
  slot->node.store(node, std::memory_order_release);
}

// A table of twice the slots, published; the old one is released unless
// the list is shared. With orNull, nullptr when memory ran short.
static NameIndex* IndexGrow(NameList& list, NameIndex* old, bool orNull) {
  NameIndex* index = NewIndex((old->mask + 1) * 2, orNull);
  if (index == nullptr) return nullptr;
  // Read after the memory was had: running short may have ended the sharing.
  index->sharing = old->sharing;
  index->added.store(old->added.load(std::memory_order_relaxed), std::memory_order_relaxed);
  for (size_t i = 0; i <= old->mask; ++i) {
    NameNode* node = old->slots[i].node.load(std::memory_order_relaxed);
    if (node == nullptr || node == kReleasedSlot) continue;
    uint32_t hash = old->slots[i].hash.load(std::memory_order_relaxed);
    size_t j = hash & index->mask;
    while (index->slots[j].node.load(std::memory_order_relaxed) != nullptr) j = (j + 1) & index->mask;
    Publish(index, &index->slots[j], hash, old->slots[i].number.load(std::memory_order_relaxed), node);
    ++index->occupied;
  }
  list.index.store(index, std::memory_order_release);
  if (index->sharing != nullptr) {
    index->outgrown = old;
  } else {
    FreeIndexes(old);
  }
  return index;
}

// The slot holding the node for text, or else the empty slot that ends its
// probe chain; with the node the probe found there (nullptr when empty).
struct Probed {
  IndexSlot* slot;
  NameNode* node;
};

static inline __attribute__((always_inline)) Probed IndexProbe(const NameIndex* index, const char* text, size_t length, uint32_t hash) {
  size_t i = hash & index->mask;
  for (;;) {
    IndexSlot* slot = &index->slots[i];
    NameNode* node = slot->node.load(std::memory_order_acquire);
    if (node == nullptr) return {slot, nullptr};
    if (slot->hash.load(std::memory_order_relaxed) == hash && node != kReleasedSlot &&
        SameText(node, text, length))
      return {slot, node};
    i = (i + 1) & index->mask;
  }
}

// The slot of text when the list holds it, else nullptr. The node is the
// one the probe met: the empty slot that ended it may be filled meanwhile,
// with another text.
static inline const IndexSlot* IndexFind(const NameList& list, const char* text, size_t length, uint32_t hash) {
  const NameIndex* index = list.index.load(std::memory_order_acquire);
  if (index == nullptr) return nullptr;
  if (index->filter != nullptr) {
    uint64_t bits = FilterBits(hash);
    if ((FilterWord(index, hash).load(std::memory_order_relaxed) & bits) != bits) return nullptr;
  }
  Probed found = IndexProbe(index, text, length, hash);
  return found.node != nullptr ? found.slot : nullptr;
}

void ListAdd(NameList& list, const char* text) { ListAdd(list, text, std::strlen(text)); }

void ListAdd(NameList& list, const char* text, size_t length) {
  ListAdd(list, text, length, NameHash(text, length));
}

void ListAdd(NameList& list, const char* text, size_t length, uint32_t hash) {
  NameIndex* index = list.index.load(std::memory_order_relaxed);
  if (index == nullptr) {
    index = NewIndex(64);
    list.index.store(index, std::memory_order_release);
  }
  Probed found = IndexProbe(index, text, length, hash);
  NameNode* keeper = found.node;  // the first node with this text, if any

  // A node of a released list always owns its text, since the node that
  // first received it may be released before it.
  bool shareText = keeper != nullptr && !list.releasable;
  size_t size = sizeof(NameNode) + (shareText ? 0 : length + 1);
  NameNode* node = static_cast<NameNode*>(list.releasable ? AllocOrDie(size) : ArenaAlloc(size));
  if (shareText) {
    node->name = keeper->name;
  } else {
    char* copy = reinterpret_cast<char*>(node + 1);
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    node->name = copy;
  }
  node->length = static_cast<uint32_t>(length);
  node->copies = 1;

  if (list.first == nullptr) {
    node->next = nullptr;
    list.first = node;
  } else {
    node->next = list.first->next;
    list.first->next = node;
  }

  if (keeper != nullptr) {
    ++keeper->copies;
    return;
  }
  if ((index->occupied + 1) * 4 > (index->mask + 1) * 3) {
    // Short of memory, a fuller table does, up to 15 slots in 16.
    NameIndex* larger = IndexGrow(list, index, (index->occupied + 1) * 16 <= (index->mask + 1) * 15);
    if (larger != nullptr) {
      index = larger;
      found = IndexProbe(index, text, length, hash);
    }
  }
  uint32_t number = index->added.load(std::memory_order_relaxed);
  Publish(index, found.slot, hash, number, node);
  ++index->occupied;
  index->added.store(number + 1, std::memory_order_release);
  if (index->sharing != nullptr) Remember(index->sharing, hash, number);
}

int ListContains(const NameList& list, const char* text) {
  return ListContains(list, text, std::strlen(text));
}

int ListContains(const NameList& list, const char* text, size_t length) {
  if (list.index.load(std::memory_order_relaxed) == nullptr) return 0;
  return ListContains(list, text, length, NameHash(text, length));
}

int ListContains(const NameList& list, const char* text, size_t length, uint32_t hash) {
  return IndexFind(list, text, length, hash) != nullptr ? 1 : 0;
}

uint32_t ListMark(const NameList& list) {
  const NameIndex* index = list.index.load(std::memory_order_acquire);
  return index != nullptr ? index->added.load(std::memory_order_acquire) : 0;
}

bool ListAddedSince(const NameList& list, const char* text, size_t length, uint32_t hash, uint32_t mark) {
  const NameIndex* index = list.index.load(std::memory_order_relaxed);
  if (index == nullptr || mark >= index->added.load(std::memory_order_relaxed)) return false;
  const Sharing* sharing = index->sharing;
  if (sharing != nullptr && mark >= sharing->olderBase && !InRecent(sharing->recent, hash) &&
      !InRecent(sharing->older, hash))
    return false;
  const IndexSlot* slot = IndexFind(list, text, length, hash);
  return slot != nullptr && slot->number.load(std::memory_order_relaxed) >= mark;
}

bool ListShare(NameList& list) {
  auto* sharing = static_cast<Sharing*>(PlatformAllocTable(sizeof(Sharing)));
  if (sharing == nullptr) return false;
  if (list.index.load(std::memory_order_relaxed) == nullptr) list.index.store(NewIndex(64), std::memory_order_release);
  NameIndex* index = list.index.load(std::memory_order_relaxed);
  sharing->recent = sharing->words;
  sharing->older = sharing->words + kRecentWords;
  sharing->recentBase = sharing->olderBase = index->added.load(std::memory_order_relaxed);
  index->sharing = sharing;
  return true;
}

void ListFreeOutgrown(NameList& list) {
  NameIndex* index = list.index.load(std::memory_order_relaxed);
  if (index == nullptr) return;
  FreeIndexes(index->outgrown);
  index->outgrown = nullptr;
}

void ListEndSharing(NameList& list) {
  NameIndex* index = list.index.load(std::memory_order_relaxed);
  if (index == nullptr || index->sharing == nullptr) return;
  PlatformFreeTable(index->sharing, sizeof(Sharing));
  index->sharing = nullptr;
  ListFreeOutgrown(list);
}

void ListReleaseFirst(NameList& list) {
  NameNode* node = list.first;
  if (node == nullptr) return;
  list.first = node->next;

  Probed found = IndexProbe(list.index.load(std::memory_order_relaxed), node->name, node->length,
                            NameHash(node->name, node->length));
  IndexSlot* slot = found.slot;
  NameNode* keeper = found.node;
  if (keeper != nullptr) {
    if (keeper != node) {
      --keeper->copies;
    } else if (node->copies > 1) {
      // Another node holds the same text: it takes over the index entry.
      NameNode* other = list.first;
      while (!SameText(other, node->name, node->length)) other = other->next;
      other->copies = node->copies - 1;
      slot->node.store(other, std::memory_order_release);
    } else {
      slot->node.store(kReleasedSlot, std::memory_order_relaxed);
    }
  }
  if (list.releasable) std::free(node);
}

void ListReset(NameList& list) {
  if (list.releasable) {
    while (list.first != nullptr) {
      NameNode* next = list.first->next;
      std::free(list.first);
      list.first = next;
    }
  }
  list.first = nullptr;
  FreeIndexes(list.index.load(std::memory_order_relaxed));
  list.index.store(nullptr, std::memory_order_relaxed);
}

