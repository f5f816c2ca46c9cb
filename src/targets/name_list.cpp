// PLACEHOLDER
#include "targets/name_list.h"
#include <cstring>
NameList DoneFiles, SkipNames, TypeNames;
uint32_t NameHash(const char*, size_t) { return 0; }
void ListAdd(NameList&, const char*) {}
void ListAdd(NameList&, const char*, size_t) {}
int ListContains(const NameList&, const char*) { return 0; }
int ListContains(const NameList&, const char*, size_t) { return 0; }
int ListContains(const NameList&, const char*, size_t, uint32_t) { return 0; }
void ListReleaseFirst(NameList& l) { if (l.first) l.first = l.first->next; }
void ListReset(NameList& l) { l.first = nullptr; }
