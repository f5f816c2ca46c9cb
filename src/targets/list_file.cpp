// PLACEHOLDER
#include "targets/list_file.h"
void ReadNameListFile(const char*, NameList&) {}
void AddNamesOfPiece(char*, NameList&) {}
