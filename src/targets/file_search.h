// Turning a file spec into the full paths of the C sources it matches.
#pragma once

#include "targets/name_list.h"

// Expands spec (lower case: optional drive and directory, a name that may
// hold * and ?) and adds every matching .c and .h file to list, unless the
// list holds that path already. With SearchSubDir, the subdirectories below
// the spec's directory are searched first, depth first. A path already in
// the list is passed over and the search goes on. A spec, or a path made
// from it, too long for the host matches nothing. Reports nothing.
void ExpandFileSpec(NameList& list, const char* spec);

// Between these two calls each directory is listed once, however many
// specs search it: the listings are kept and reused. Used for the specs of
// one command line, read in one go before anything is scanned.
void BeginSpecBatch();
void EndSpecBatch();

