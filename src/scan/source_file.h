// One source file through its life in a run: the DoneFiles test, the open,
// the frame of the include stack, the console line or the pause prompt, the
// scan, the close.
#pragma once

struct ScanEffects;
struct SourceFrame;

// 1 when the file is finished with (scanned now, done before, or declined at
// the prompt); 0 when it cannot be opened. The name is recorded in DoneFiles
// before the open, so no name is ever tried twice.
int ProcessSourceFile(const char* name);

// Set by the parallel run while it scans ahead: called after the name was
// added to DoneFiles, it commits the record of name when one was made and
// gives 1, or gives -1 when name is to be opened and scanned as usual.
extern int (*CommitScannedAheadHook)(const char* name);

// Makes frame (its input open, its name set) the current file, scans it
// with effects and context (scan/shared_state.h), then makes the including
// file current again, with the effects of its own scan. The one place a
// frame is pushed and popped.
void ScanFrame(SourceFrame& frame, const ScanEffects* effects, void* context);

// The console line of a file whose scan begins.
void AnnounceFile(const char* shown);
