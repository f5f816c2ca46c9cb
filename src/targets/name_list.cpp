#include "targets/name_list.h"

#include <cstdlib>
#include <cstring>

#include "driver/errors.h"

NameList DoneFiles;
NameList SkipNames;
NameList TypeNames;

// The index: an open-addressing table of the node that first received each
// distinct text. A slot holds a node, nothing, or the mark of a node that
// was released (so that probe chains stay intact).
struct NameIndex {
  NameNode** slots;
  size_t mask;      // slot count - 1, a power of two minus one
  size_t occupied;  // nodes and released marks
};

static NameNode* const kReleasedSlot = reinterpret_cast<NameNode*>(alignof(NameNode));

uint32_t NameHash(const char* text, size_t length) {
  // FNV-1a, then a final mix so that the low bits used by the table spread.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(text[i]);
    h *= 16777619u;
  }
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  return h;
}

// Nodes of lists that are never released come from large blocks: a list of
// millions of macro names must not cost a heap block each.
static char* arenaNext = nullptr;
static size_t arenaLeft = 0;

static void* ArenaAlloc(size_t size) {
  size = (size + alignof(NameNode) - 1) & ~(alignof(NameNode) - 1);
  if (size > arenaLeft) {
    size_t block = size > (1u << 20) ? size : (1u << 20);
    arenaNext = static_cast<char*>(AllocOrDie(block));
    arenaLeft = block;
  }
  void* p = arenaNext;
  arenaNext += size;
  arenaLeft -= size;
  return p;
}

static bool SameText(const NameNode* node, const char* text, size_t length, uint32_t hash) {
  return node->hash == hash && node->length == length && std::memcmp(node->name, text, length) == 0;
}

static void IndexInit(NameIndex* index, size_t slotCount) {
  index->slots = static_cast<NameNode**>(AllocOrDie(slotCount * sizeof(NameNode*)));
  std::memset(index->slots, 0, slotCount * sizeof(NameNode*));
  index->mask = slotCount - 1;
  index->occupied = 0;
}

static void IndexPlace(NameIndex* index, NameNode* node) {
  size_t i = node->hash & index->mask;
  while (index->slots[i] != nullptr) i = (i + 1) & index->mask;
  index->slots[i] = node;
  ++index->occupied;
}

static void IndexGrow(NameIndex* index) {
  NameNode** old = index->slots;
  size_t oldCount = index->mask + 1;
  IndexInit(index, oldCount * 2);
  for (size_t i = 0; i < oldCount; ++i) {
    if (old[i] != nullptr && old[i] != kReleasedSlot) IndexPlace(index, old[i]);
  }
  std::free(old);
}

// The slot holding the node for text, or nullptr.
static NameNode** IndexFind(const NameIndex* index, const char* text, size_t length, uint32_t hash) {
  size_t i = hash & index->mask;
  for (;;) {
    NameNode* node = index->slots[i];
    if (node == nullptr) return nullptr;
    if (node != kReleasedSlot && SameText(node, text, length, hash)) return &index->slots[i];
    i = (i + 1) & index->mask;
  }
}

void ListAdd(NameList& list, const char* text) { ListAdd(list, text, std::strlen(text)); }

void ListAdd(NameList& list, const char* text, size_t length) {
  size_t size = offsetof(NameNode, name) + length + 1;
  NameNode* node = static_cast<NameNode*>(list.releasable ? AllocOrDie(size) : ArenaAlloc(size));
  std::memcpy(node->name, text, length);
  node->name[length] = '\0';
  node->length = static_cast<uint32_t>(length);
  node->hash = NameHash(text, length);
  node->copies = 1;

  if (list.first == nullptr) {
    node->next = nullptr;
    list.first = node;
  } else {
    node->next = list.first->next;
    list.first->next = node;
  }

  if (list.index == nullptr) {
    list.index = static_cast<NameIndex*>(AllocOrDie(sizeof(NameIndex)));
    IndexInit(list.index, 64);
  }
  NameNode** slot = IndexFind(list.index, node->name, length, node->hash);
  if (slot != nullptr) {
    ++(*slot)->copies;
    return;
  }
  if ((list.index->occupied + 1) * 2 > list.index->mask + 1) IndexGrow(list.index);
  IndexPlace(list.index, node);
}

int ListContains(const NameList& list, const char* text) {
  return ListContains(list, text, std::strlen(text));
}

int ListContains(const NameList& list, const char* text, size_t length) {
  return ListContains(list, text, length, NameHash(text, length));
}

int ListContains(const NameList& list, const char* text, size_t length, uint32_t hash) {
  if (list.index == nullptr) return 0;
  return IndexFind(list.index, text, length, hash) != nullptr ? 1 : 0;
}

void ListReleaseFirst(NameList& list) {
  NameNode* node = list.first;
  if (node == nullptr) return;
  list.first = node->next;

  NameNode** slot = IndexFind(list.index, node->name, node->length, node->hash);
  if (slot != nullptr) {
    NameNode* keeper = *slot;
    if (keeper != node) {
      --keeper->copies;
    } else if (node->copies > 1) {
      // Another node holds the same text: it takes over the index entry.
      NameNode* other = list.first;
      while (!SameText(other, node->name, node->length, node->hash)) other = other->next;
      other->copies = node->copies - 1;
      *slot = other;
    } else {
      *slot = kReleasedSlot;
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
    std::free(list.index->slots);
    std::free(list.index);
    list.index = nullptr;
  }
}
