// The names of a parallel run, entered and looked up by any thread: every
// name a scan ahead asked about or made a type word, and every type word of
// the run. A name keeps the id it was entered with to the end; with it go
// whether it is a type word yet (the committing thread alone makes it one)
// and the first target whose record makes it one. No thread waits for
// another.
#pragma once

#include <cstddef>
#include <cstdint>

struct SharedNames;

// 0 is no name.
typedef uint64_t SharedNameId;

// Where the names one thread enters are written; each thread has its own.
struct SharedNamesChunk;
struct SharedNamesPen {
  SharedNamesChunk* chunk = nullptr;
};

// An empty set, with room made for about room names (it grows past them);
// nullptr when memory runs out.
SharedNames* SharedNamesCreate(size_t room);

// Releases the set and everything it holds, calling eachWord (when given)
// with each type word held. The tables go first and each chunk of names as
// soon as its words are done, so that what eachWord makes of them needs
// little more memory than the words themselves. No thread may use the set
// any more.
void SharedNamesDestroy(SharedNames* set, void (*eachWord)(const char* text, size_t length) = nullptr);

// The id of text (length bytes, at most 255; hash its NameHash), entered
// when it is not held yet. 0 when memory ran out, or the name is longer.
SharedNameId SharedNamesEnter(SharedNames& set, SharedNamesPen& pen, const char* text, size_t length, uint32_t hash);

// The id of text, or 0 when it is not held.
SharedNameId SharedNamesFind(const SharedNames& set, const char* text, size_t length, uint32_t hash);

// The text of id, with its length.
const char* SharedNamesText(SharedNameId id, size_t& length);

// Whether id is a type word yet; seen by every thread once
// SharedNamesMakeWord returned.
bool SharedNamesIsWord(SharedNameId id);
void SharedNamesMakeWord(SharedNameId id);

// 1 + the first target noted as making id a type word, or 0.
uint32_t SharedNamesFirstAdder(SharedNameId id);
void SharedNamesNoteAdder(SharedNameId id, uint32_t target);

// Asks the processor to fetch what id, or a lookup of hash, reads first.
inline void SharedNamesPrefetch(SharedNameId id) { __builtin_prefetch(reinterpret_cast<const void*>(id), 1); }
void SharedNamesPrefetchHash(const SharedNames& set, uint32_t hash);

// Writes part of parts of the set's first table (changing nothing), so
// that its pages are mapped before the threads meet in their first faults.
void SharedNamesTouch(SharedNames& set, size_t part, size_t parts);
