// One source file through its life in a run: the DoneFiles test, the open,
// the frame of the include stack, the console line or the pause prompt, the
// scan, the close.
#pragma once

#include "platform/platform.h"

// 1 when the file is finished with (scanned now, done before, or declined at
// the prompt); 0 when it cannot be opened. The name is recorded in DoneFiles
// before the open, so no name is ever tried twice; and a file opened before
// under another name (another spelling, a link) is closed again at once and
// counts as done, so no file is scanned twice either.
int ProcessSourceFile(const char* name);

// Notes the identity of a file opened to be scanned (or asked about). False
// when a file of that identity was opened so before in this run, under
// whatever name: it is then finished with, unscanned and unshown. Every way
// a file comes to be scanned asks this once, with the file it opened.
bool FirstOpeningOf(const FileId& id);

// Forgets every identity noted, as at the start of a run.
void ForgetOpenedFiles();

// Set by the parallel run while it scans ahead: called after the name was
// added to DoneFiles, it commits the record of name when one was made and
// gives 1, or gives -1 when name is to be opened and scanned as usual.
extern int (*CommitScannedAheadHook)(const char* name);
