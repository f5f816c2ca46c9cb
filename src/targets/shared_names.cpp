#include "targets/shared_names.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"

// A name is a block: its state, its length and its text, written into a
// chunk of the pen of the thread that entered it. Blocks never move, so a
// block's address is the name's id.
//
// Open-addressing tables find them, without locks. A slot holds the top 16
// bits of the name's hash above the 48 bits of its block's address (the
// addresses a program is given fit), 0 while empty, and is written once,
// by compare-and-swap, after the block it refers to. A name is looked for
// in the kProbes slots from the one its hash starts at; when all of them
// are taken by other names, it goes on in the next table, twice the size,
// made by the first thread that needs it. A slot once taken stays so: every
// thread that enters a name walks the same slots and agrees on where it
// is.

namespace {

constexpr uint32_t kWord = 0x80000000u;  // in a block's state, above 1 + its first adder
constexpr uint64_t kAddressBits = (uint64_t{1} << 48) - 1;
constexpr size_t kProbes = 64;
// A chunk is large enough for the allocator to map it on its own, so that
// the address space of the names goes back to the host with them: in its
// heap, between blocks of the run still in use, it would stay there (whole
// kernel tree: about 80 MiB of 16 KiB chunks).
constexpr size_t kSharedNamesChunkBytes = size_t{1} << 20;

struct Block {
  std::atomic<uint32_t> state;
  unsigned char length;
  char text[3];  // and on
};

}  // namespace

struct SharedNamesChunk {
  SharedNamesChunk* next;
  size_t used;
  alignas(alignof(Block)) unsigned char bytes[kSharedNamesChunkBytes];
};

namespace {

struct Table {
  size_t mask;  // slots - 1, a power of two minus one
  std::atomic<Table*> next;
  std::atomic<uint64_t>* slots;
};

size_t BlockBytes(size_t length) { return (offsetof(Block, text) + length + alignof(Block) - 1) & ~(alignof(Block) - 1); }

Block* BlockOf(SharedNameId id) { return reinterpret_cast<Block*>(id); }

Table* NewTable(size_t slots) {
  Table* t = static_cast<Table*>(std::malloc(sizeof(Table)));
  if (t == nullptr) return nullptr;
  t->slots = static_cast<std::atomic<uint64_t>*>(PlatformAllocTable(slots * sizeof(uint64_t)));
  if (t->slots == nullptr) {
    std::free(t);
    return nullptr;
  }
  t->mask = slots - 1;
  t->next.store(nullptr);
  return t;
}

void FreeTables(Table* t) {
  while (t != nullptr) {
    Table* next = t->next.load();
    PlatformFreeTable(t->slots, (t->mask + 1) * sizeof(uint64_t));
    std::free(t);
    t = next;
  }
}

bool Holds(uint64_t key, uint64_t tag, const char* text, size_t length) {
  if ((key & ~kAddressBits) != tag) return false;
  const Block* b = BlockOf(key & kAddressBits);
  return b->length == length && std::memcmp(b->text, text, length) == 0;
}

}  // namespace

struct SharedNames {
  Table* first;
  std::atomic<SharedNamesChunk*> chunks;  // every pen's, the newest first
};

SharedNames* SharedNamesCreate(size_t room) {
  size_t slots = 4096;
  while (slots * 3 < room * 4) slots *= 2;
  auto* set = new (std::nothrow) SharedNames;
  if (set == nullptr) return nullptr;
  set->chunks.store(nullptr);
  set->first = NewTable(slots);
  if (set->first == nullptr) {
    delete set;
    return nullptr;
  }
  return set;
}

void SharedNamesDestroy(SharedNames* set, void (*eachWord)(const char* text, size_t length)) {
  if (set == nullptr) return;
  FreeTables(set->first);
  for (SharedNamesChunk* c = set->chunks.load(); c != nullptr;) {
    for (size_t at = 0; eachWord != nullptr && at < c->used;) {
      const Block* b = reinterpret_cast<const Block*>(c->bytes + at);
      if ((b->state.load(std::memory_order_relaxed) & kWord) != 0) eachWord(b->text, b->length);
      at += BlockBytes(b->length);
    }
    SharedNamesChunk* next = c->next;
    std::free(c);
    c = next;
  }
  delete set;
}

SharedNameId SharedNamesFind(const SharedNames& set, const char* text, size_t length, uint32_t hash) {
  const uint64_t tag = uint64_t{hash >> 16} << 48;
  for (const Table* t = set.first; t != nullptr; t = t->next.load(std::memory_order_acquire)) {
    size_t i = hash & t->mask;
    for (size_t probes = 0; probes < kProbes; ++probes, i = (i + 1) & t->mask) {
      uint64_t key = t->slots[i].load(std::memory_order_acquire);
      if (key == 0) return 0;
      if (Holds(key, tag, text, length)) return key & kAddressBits;
    }
  }
  return 0;
}

namespace {

// A block of text written with the pen; nullptr when memory ran out.
Block* Write(SharedNames& set, SharedNamesPen& pen, const char* text, size_t length) {
  const size_t bytes = BlockBytes(length);
  if (pen.chunk == nullptr || pen.chunk->used + bytes > kSharedNamesChunkBytes) {
    auto* c = static_cast<SharedNamesChunk*>(std::malloc(sizeof(SharedNamesChunk)));
    if (c == nullptr) return nullptr;
    // A chunk the slots could not refer to counts as memory run out.
    if ((reinterpret_cast<uint64_t>(c) + sizeof(SharedNamesChunk)) > kAddressBits) {
      std::free(c);
      return nullptr;
    }
    c->used = 0;
    c->next = set.chunks.load(std::memory_order_relaxed);
    while (!set.chunks.compare_exchange_weak(c->next, c, std::memory_order_relaxed)) {
    }
    pen.chunk = c;
  }
  Block* b = reinterpret_cast<Block*>(pen.chunk->bytes + pen.chunk->used);
  pen.chunk->used += bytes;
  b->state.store(0, std::memory_order_relaxed);
  b->length = static_cast<unsigned char>(length);
  std::memcpy(b->text, text, length);
  return b;
}

// The block last written with the pen, not needed after all.
void Unwrite(SharedNamesPen& pen, Block* b) {
  if (b != nullptr) pen.chunk->used -= BlockBytes(b->length);
}

}  // namespace

SharedNameId SharedNamesEnter(SharedNames& set, SharedNamesPen& pen, const char* text, size_t length, uint32_t hash) {
  if (length > 255) return 0;
  const uint64_t tag = uint64_t{hash >> 16} << 48;
  Block* mine = nullptr;
  for (Table* t = set.first;;) {
    size_t i = hash & t->mask;
    for (size_t probes = 0; probes < kProbes; ++probes, i = (i + 1) & t->mask) {
      uint64_t key = t->slots[i].load(std::memory_order_acquire);
      if (key == 0) {
        if (mine == nullptr && (mine = Write(set, pen, text, length)) == nullptr) return 0;
        // On failure key is what another thread entered there meanwhile.
        if (t->slots[i].compare_exchange_strong(key, tag | reinterpret_cast<uint64_t>(mine),
                                                std::memory_order_acq_rel))
          return reinterpret_cast<SharedNameId>(mine);
      }
      if (Holds(key, tag, text, length)) {
        Unwrite(pen, mine);
        return key & kAddressBits;
      }
    }
    Table* next = t->next.load(std::memory_order_acquire);
    if (next == nullptr) {
      next = NewTable((t->mask + 1) * 2);
      if (next == nullptr) {
        Unwrite(pen, mine);
        return 0;
      }
      Table* made = nullptr;
      if (!t->next.compare_exchange_strong(made, next, std::memory_order_acq_rel)) {
        FreeTables(next);
        next = made;
      }
    }
    t = next;
  }
}

const char* SharedNamesText(SharedNameId id, size_t& length) {
  length = BlockOf(id)->length;
  return BlockOf(id)->text;
}

bool SharedNamesIsWord(SharedNameId id) { return (BlockOf(id)->state.load(std::memory_order_acquire) & kWord) != 0; }

void SharedNamesMakeWord(SharedNameId id) { BlockOf(id)->state.fetch_or(kWord, std::memory_order_release); }

uint32_t SharedNamesFirstAdder(SharedNameId id) { return BlockOf(id)->state.load(std::memory_order_relaxed) & ~kWord; }

void SharedNamesNoteAdder(SharedNameId id, uint32_t target) {
  if (target + 1 >= kWord) return;
  std::atomic<uint32_t>& state = BlockOf(id)->state;
  uint32_t held = state.load(std::memory_order_relaxed);
  while (((held & ~kWord) == 0 || (held & ~kWord) > target + 1) &&
         !state.compare_exchange_weak(held, (held & kWord) | (target + 1), std::memory_order_relaxed)) {
  }
}

void SharedNamesPrefetchHash(const SharedNames& set, uint32_t hash) {
  __builtin_prefetch(&set.first->slots[hash & set.first->mask]);
}

void SharedNamesTouch(SharedNames& set, size_t part, size_t parts) {
  Table* t = set.first;
  const size_t slots = (t->mask + 1) / parts;
  constexpr size_t kSlotsInPage = 4096 / sizeof(uint64_t);
  for (size_t k = slots * part; k < slots * (part + 1); k += kSlotsInPage)
    t->slots[k].fetch_or(0, std::memory_order_relaxed);
}
