// PLACEHOLDER
#include "targets/file_search.h"
void ExpandFileSpec(NameList&, const char*) {}
