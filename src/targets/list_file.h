// List files: names separated by blanks, commas, semicolons and line ends,
// a semicolon starting a comment to the end of the piece.
#pragma once

#include "targets/name_list.h"

// Reads the list file named fileName (as the profile gives it; empty reads
// nothing) into list, each name lower-cased and added with ListAdd in the
// order it stands. A name without a drive is looked for in CurrentDir, then
// in ProgramDir; a name whose directory begins with a separator is taken as
// it stands. A file that cannot be found or opened leaves list unchanged,
// and so does a name or composed path too long for the host (nothing is
// opened for it).
void ReadNameListFile(const char* fileName, NameList& list);

// Splits one piece (already read, zero-terminated) into names, cut at its
// first ';', and adds each lower-cased. Exposed for the tests.
void AddNamesOfPiece(char* piece, NameList& list);

// The next name of a piece, for list files and response files alike: passes
// over blanks, commas, semicolons, CRs and LFs (a tab is part of a name),
// ends the name in place with a zero and moves cursor past it. nullptr when
// no name is left.
char* TakeNextName(char*& cursor);
