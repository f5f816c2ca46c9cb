#include "targets/name_list.h"

#include <cstdlib>
#include <cstring>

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
struct IndexSlot {
  uint32_t hash;
  NameNode* node;
};

struct NameIndex {
  IndexSlot* slots;
  size_t mask;      // slot count - 1, the count a power of two
  size_t occupied;  // nodes and released marks
  // Beside a large index, a filter of the texts it holds, two bits each in
  // one word: most texts looked for and not held are answered from it, and
  // it is a sixteenth of the index's size. Nothing for a small index, which
  // stays in the caches anyway.
  uint64_t* filter;
  size_t filterMask;  // words - 1
};

// An index of this many slots and more gets a filter.
static const size_t kFilteredSlots = size_t{1} << 16;

static inline uint64_t FilterBits(uint32_t hash) {
  uint32_t mixed = hash * 0x9E3779B1u;
  return (uint64_t{1} << (mixed >> 26)) | (uint64_t{1} << ((mixed >> 20) & 63));
}

static inline uint64_t& FilterWord(const NameIndex* index, uint32_t hash) {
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

uint32_t ListPrefetch(const NameList& list, const char* text, size_t length) {
  uint32_t hash = NameHash(text, length);
  if (list.index != nullptr) __builtin_prefetch(&list.index->slots[hash & list.index->mask]);
  return hash;
}

// Nodes of lists that are never released come from large blocks: a list of
// millions of macro names must not cost a heap block each.
// A block of the host's table memory; memory that ran out is asked back
// once before the run ends. With orNull, nullptr instead of the end.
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
static char* arenaBlock = nullptr;  // the block arenaNext is in, of arenaBlockBytes
static size_t arenaBlockBytes = 0;

// Memory short: the end of the names' block not used yet goes back to the
// host, and the next names come in a block of their own. Where the 8 MiB
// block fits under a limit on address space but leaves too little, the run
// goes on with what it gives back.
static bool GiveBackArenaEnd() {
  if (arenaLeft < (64u << 10) || !PlatformShrinkTable(arenaBlock, arenaBlockBytes, arenaBlockBytes - arenaLeft))
    return false;
  arenaLeft = 0;
  return true;
}

static void* ArenaAlloc(size_t size) {
  size = (size + alignof(NameNode) - 1) & ~(alignof(NameNode) - 1);
  if (size > arenaLeft) {
    // Large blocks, so that the host can back them with large pages too;
    // when memory is short, blocks just large enough. A run gone serial
    // holds a little more of its heap than the serial run, and at the
    // serial run's edge the next 8 MiB would then end it.
    size_t block = size > (8u << 20) ? size : (8u << 20);
    arenaNext = static_cast<char*>(TableOrDie(block, true));
    if (arenaNext == nullptr) {
      block = (size + 0xFFFF) & ~size_t{0xFFFF};
      arenaNext = static_cast<char*>(TableOrDie(block));
    }
    arenaBlock = arenaNext;
    arenaBlockBytes = block;
    arenaLeft = block;
    SetMemorySpareHook(GiveBackArenaEnd);
  }
  void* p = arenaNext;
  arenaNext += size;
  arenaLeft -= size;
  return p;
}

static bool SameText(const NameNode* node, const char* text, size_t length) {
  return node->length == length && std::memcmp(node->name, text, length) == 0;
}

// With orNull, false when memory ran short, the index as it was. The
// filter only speeds up lookups: a list goes on without one that cannot be
// had.
static bool IndexInit(NameIndex* index, size_t slotCount, bool orNull = false) {
  auto* slots = static_cast<IndexSlot*>(TableOrDie(slotCount * sizeof(IndexSlot), orNull));
  if (slots == nullptr) return false;
  index->slots = slots;
  index->mask = slotCount - 1;
  index->occupied = 0;
  index->filter = nullptr;
  index->filterMask = 0;
  if (slotCount >= kFilteredSlots) {
    // Four bits for each slot: few texts not held find both of theirs set.
    size_t words = slotCount / 16;
    index->filter = static_cast<uint64_t*>(TableOrDie(words * sizeof(uint64_t), true));
    if (index->filter != nullptr) index->filterMask = words - 1;
  }
  return true;
}

static void FreeFilter(NameIndex* index) {
  if (index->filter != nullptr) PlatformFreeTable(index->filter, (index->filterMask + 1) * sizeof(uint64_t));
  index->filter = nullptr;
}

// Twice the slots; with orNull, false when memory ran short (the index
// goes on as it was, its filter gone).
static bool IndexGrow(NameIndex* index, bool orNull) {
  IndexSlot* old = index->slots;
  size_t oldCount = index->mask + 1;
  FreeFilter(index);
  if (!IndexInit(index, oldCount * 2, orNull)) return false;
  for (size_t i = 0; i < oldCount; ++i) {
    NameNode* node = old[i].node;
    if (node == nullptr || node == kReleasedSlot) continue;
    size_t j = old[i].hash & index->mask;
    while (index->slots[j].node != nullptr) j = (j + 1) & index->mask;
    index->slots[j] = old[i];
    ++index->occupied;
    if (index->filter != nullptr) FilterWord(index, old[i].hash) |= FilterBits(old[i].hash);
  }
  PlatformFreeTable(old, oldCount * sizeof(IndexSlot));
  return true;
}

// The slot holding the node for text, or else the empty slot that ends its
// probe chain (node == nullptr there).
static IndexSlot* IndexProbe(const NameIndex* index, const char* text, size_t length, uint32_t hash) {
  size_t i = hash & index->mask;
  for (;;) {
    IndexSlot* slot = &index->slots[i];
    if (slot->node == nullptr) return slot;
    if (slot->hash == hash && slot->node != kReleasedSlot && SameText(slot->node, text, length))
      return slot;
    i = (i + 1) & index->mask;
  }
}

void ListAdd(NameList& list, const char* text) { ListAdd(list, text, std::strlen(text)); }

void ListAdd(NameList& list, const char* text, size_t length) {
  ListAdd(list, text, length, NameHash(text, length));
}

void ListAdd(NameList& list, const char* text, size_t length, uint32_t hash) {
  if (list.index == nullptr) {
    list.index = static_cast<NameIndex*>(AllocOrDie(sizeof(NameIndex)));
    IndexInit(list.index, 64);
  }
  IndexSlot* slot = IndexProbe(list.index, text, length, hash);
  NameNode* keeper = slot->node;  // the first node with this text, if any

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
  if ((list.index->occupied + 1) * 4 > (list.index->mask + 1) * 3) {
    // Short of memory, a fuller table does, up to 15 slots in 16.
    if (IndexGrow(list.index, (list.index->occupied + 1) * 16 <= (list.index->mask + 1) * 15))
      slot = IndexProbe(list.index, text, length, hash);
  }
  slot->hash = hash;
  slot->node = node;
  ++list.index->occupied;
  if (list.index->filter != nullptr) FilterWord(list.index, hash) |= FilterBits(hash);
}

int ListContains(const NameList& list, const char* text) {
  return ListContains(list, text, std::strlen(text));
}

int ListContains(const NameList& list, const char* text, size_t length) {
  if (list.index == nullptr) return 0;
  return ListContains(list, text, length, NameHash(text, length));
}

int ListContains(const NameList& list, const char* text, size_t length, uint32_t hash) {
  if (list.index == nullptr) return 0;
  if (list.index->filter != nullptr) {
    uint64_t bits = FilterBits(hash);
    if ((FilterWord(list.index, hash) & bits) != bits) return 0;
  }
  return IndexProbe(list.index, text, length, hash)->node != nullptr ? 1 : 0;
}

void ListReleaseFirst(NameList& list) {
  NameNode* node = list.first;
  if (node == nullptr) return;
  list.first = node->next;

  IndexSlot* slot = IndexProbe(list.index, node->name, node->length, NameHash(node->name, node->length));
  if (slot->node != nullptr) {
    NameNode* keeper = slot->node;
    if (keeper != node) {
      --keeper->copies;
    } else if (node->copies > 1) {
      // Another node holds the same text: it takes over the index entry.
      NameNode* other = list.first;
      while (!SameText(other, node->name, node->length)) other = other->next;
      other->copies = node->copies - 1;
      slot->node = other;
    } else {
      slot->node = kReleasedSlot;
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
  if (list.index != nullptr) {
    FreeFilter(list.index);
    PlatformFreeTable(list.index->slots, (list.index->mask + 1) * sizeof(IndexSlot));
    std::free(list.index);
    list.index = nullptr;
  }
}
