// The names of a parallel run, entered and looked up by any thread without
// locks: every name a scan ahead asked about or made a type word, and every
// type word of the run. A name keeps the place it was entered at (its id)
// to the end; with it go whether it is a type word yet (the committing
// thread alone makes it one) and the first target whose record makes it
// one.
#pragma once

#include <cstddef>
#include <cstdint>

struct SharedNames;

constexpr uint32_t kNoName = UINT32_MAX;

// Where the texts one thread enters are written; each thread has its own.
struct SharedNamesPen {
  uint32_t chunk = 0;  // 1 + the chunk written, 0 before the first
  uint32_t used = 0;
};

// An empty set with room for about room names (entering more may fail);
// nullptr when memory runs out.
SharedNames* SharedNamesCreate(size_t room);

// Releases the set and everything it holds. No thread may use it any more.
void SharedNamesDestroy(SharedNames* set);

// The id of text (length bytes, at most 255; hash its NameHash), entered
// when it is not held yet. kNoName when the set has no room left for it or
// memory ran out.
uint32_t SharedNamesEnter(SharedNames& set, SharedNamesPen& pen, const char* text, size_t length, uint32_t hash);

// The id of text, or kNoName when it is not held.
uint32_t SharedNamesFind(const SharedNames& set, const char* text, size_t length, uint32_t hash);

// The text of id, with its length and hash.
const char* SharedNamesText(const SharedNames& set, uint32_t id, size_t& length, uint32_t& hash);

// Whether id is a type word yet; seen by every thread once
// SharedNamesMakeWord returned.
bool SharedNamesIsWord(const SharedNames& set, uint32_t id);
void SharedNamesMakeWord(SharedNames& set, uint32_t id);

// Calls f with each type word held.
void SharedNamesEachWord(const SharedNames& set, void (*f)(const char* text, size_t length, uint32_t hash));

// 1 + the first target noted as making id a type word, or 0.
uint32_t SharedNamesFirstAdder(const SharedNames& set, uint32_t id);
void SharedNamesNoteAdder(SharedNames& set, uint32_t id, uint32_t target);

// Asks the processor to fetch the place of id, or the first place a lookup
// of hash looks at.
void SharedNamesPrefetch(const SharedNames& set, uint32_t id);
void SharedNamesPrefetchHash(const SharedNames& set, uint32_t hash);

// Writes part of parts of the set's table (changing nothing), so that the
// pages are mapped before the threads meet in their first faults.
void SharedNamesTouch(SharedNames& set, size_t part, size_t parts);
