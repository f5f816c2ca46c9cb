// List files: names separated by blanks, commas, semicolons and line ends,
// a semicolon starting a comment to the end of the piece.
#pragma once

#include "targets/name_list.h"

// Reads the list file named fileName (as the profile gives it; empty reads
// nothing) into list, each name lower-cased and added with ListAdd in the
// order it stands. A name without a drive is looked for in CurrentDir, then
// in ProgramDir; a name whose directory begins with a separator is taken as
// it stands. A file that cannot be found or opened leaves list unchanged.
void ReadNameListFile(const char* fileName, NameList& list);

// Splits one piece (already read, zero-terminated) into names, cut at its
// first ';', and adds each lower-cased. Exposed for the tests.
void AddNamesOfPiece(char* piece, NameList& list);
