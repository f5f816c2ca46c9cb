// NameList: the lists of names of a run, and the directories the run
// starts from.
//
// The lists of names of a run are kept in the order the system gives
// them (each new name linked in behind the first node: A, B, C, D are held
// as A, D, C, B), duplicates included, compared byte for byte. Beside the
// nodes, a hash index answers ListContains in constant time.
#pragma once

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
  NameIndex* index = nullptr;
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
