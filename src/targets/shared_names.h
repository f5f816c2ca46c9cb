// A set of names that one thread adds to while other threads look names up,
// without locks: the type words of a parallel run. A name once added stays;
// a reader sees every name added before its lookup began, and perhaps some
// added during it.
#pragma once

#include <cstddef>
#include <cstdint>

struct SharedNames;

// An empty set; nullptr when memory runs out.
SharedNames* SharedNamesCreate();

// Releases the set and everything it holds. No thread may use it any more.
void SharedNamesDestroy(SharedNames* set);

// True when text (length bytes, hash its NameHash) is in the set. Any thread.
bool SharedNamesContains(const SharedNames& set, const char* text, size_t length, uint32_t hash);

// Adds text unless the set holds it already. The one adding thread only.
// False when memory runs out (the set is then unchanged).
bool SharedNamesAdd(SharedNames& set, const char* text, size_t length, uint32_t hash);

// A mark of how far the set has grown, for any thread: every name added
// before it is seen by the lookups made after it was taken.
uint64_t SharedNamesMark(const SharedNames& set);

// True when text may have been added at or after mark: always when it was,
// and seldom when it was not. The adding thread only. Costs little when mark
// is recent: a filter of the names added lately answers most questions.
bool SharedNamesAddedSince(const SharedNames& set, const char* text, size_t length, uint32_t hash,
                           uint64_t mark);

// Asks the processor to fetch the slot a lookup of hash starts at.
void SharedNamesPrefetch(const SharedNames& set, uint32_t hash);

// Asks the processor to fetch the text of a name of that hash, once its
// slot has been fetched: for the lookup that follows, when the name is held.
void SharedNamesPrefetchText(const SharedNames& set, uint32_t hash);

// For a thread other than the adding one, with time to spare: makes the
// memory the adding thread will need next ready, so that it meets no fresh
// pages. Costs nothing when none is wanted.
void SharedNamesPrepare(SharedNames& set);

// The adding thread only, once no other thread uses the set: the set is
// no longer shared. What only readers and SharedNamesAddedSince needed (the
// filters of recent names, memory made ready, the tables readers may still
// have been in) is released, and adds keep none of it from then on.
// SharedNamesAddedSince then looks the name up.
void SharedNamesStopSharing(SharedNames& set);

// Distinct names held.
size_t SharedNamesCount(const SharedNames& set);
