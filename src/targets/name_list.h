// NameList: the lists of names of a run, and the directories the run
// starts from.
//
// The lists of names of a run are kept in the order the system gives
// them (each new name linked in behind the first node: A, B, C, D are held
// as A, D, C, B), duplicates included, compared byte for byte. Beside the
// nodes, a hash index answers ListContains in constant time. One thread
// adds to a list; while the list is shared (ListShare), other threads may
// look texts up in it at the same time, without a lock.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct NameIndex;

struct NameNode {
  NameNode* next;
  // The text, zero-terminated: the node's own copy, held right after it;
  // or, for a later copy of a text in a list that is never released, the
  // copy of the node that first received it (a list of millions of macro
  // names holds every duplicate without its bytes again).
  const char* name;
  uint32_t length;
  uint32_t copies;  // for the node the index refers to: nodes with this text
};

struct NameList {
  NameNode* first = nullptr;
  std::atomic<NameIndex*> index{nullptr};
  // Nodes of a releasable list are single heap blocks that ListReleaseFirst
  // frees; the others come from a shared arena and live to the end.
  bool releasable = false;
};

// The hash of a text, as the index uses it.
uint32_t NameHash(const char* text, size_t length);

// Adds a copy of text (length bytes, no zero needed) behind the first node,
// or as the first node of an empty list. No test for duplicates, no change
// of case. Ends the program when memory runs out.
void ListAdd(NameList& list, const char* text);
void ListAdd(NameList& list, const char* text, size_t length);
// The same with the text's NameHash already at hand.
void ListAdd(NameList& list, const char* text, size_t length, uint32_t hash);

// 1 when some node's text equals text byte for byte, else 0.
int ListContains(const NameList& list, const char* text);
int ListContains(const NameList& list, const char* text, size_t length);
int ListContains(const NameList& list, const char* text, size_t length, uint32_t hash);

// Asks the processor to fetch the part of the index that a ListAdd or
// ListContains of text will look at, so that work done in between hides
// the wait. Changes nothing.
// Returns the text's NameHash, for the ListAdd or ListContains that follows.
uint32_t ListPrefetch(const NameList& list, const char* text, size_t length);
void ListPrefetch(const NameList& list, uint32_t hash);

// How many distinct texts the list has received: a lookup made after the
// mark was taken, on any thread, sees every text received before it.
uint32_t ListMark(const NameList& list);

// True when text's first node was added at or after mark (taken by
// ListMark). The adding thread only; costs little while the list is shared
// and the mark is recent.
bool ListAddedSince(const NameList& list, const char* text, size_t length, uint32_t hash, uint32_t mark);

// From ListShare to ListEndSharing, other threads may call ListContains
// and ListMark while this one adds: the index keeps the tables it outgrows
// until the end. Neither may be called while another thread looks the list
// up; a shared list is never released from. ListShare is false when memory
// ran short (the list is then not shared).
bool ListShare(NameList& list);
void ListEndSharing(NameList& list);

// Releases the tables a shared list has outgrown, at a moment when no other
// thread is looking it up.
void ListFreeOutgrown(NameList& list);

// Unlinks the first node (the next becomes the first) and frees it when the
// list is releasable.
void ListReleaseFirst(NameList& list);

// Sets the list empty, as a fresh list. Arena nodes stay allocated.
void ListReset(NameList& list);

// The lists of the run.
// The files to scan, filled by ParseCommandLine; the driver releases each
// node once its file has been processed.
extern NameList TargetFiles;
extern NameList DoneFiles;   // files scanned, tried or excluded: LoadSettings, ProcessSourceFile
extern NameList SkipNames;   // names never written: LoadSettings
extern NameList TypeNames;   // type words: LoadSettings, typedef names, macro names

// Drive and directory of the program's own file, lower case, with its
// closing separator; may be empty. Written once by ZemrakMain.
extern const char* ProgramDir;
// Current drive and directory at start, lower case, always ending in a
// separator. Written once by ZemrakMain.
extern const char* CurrentDir;
