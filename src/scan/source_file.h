// One source file through its life in a run: the DoneFiles test, the open,
// the frame of the include stack, the console line or the pause prompt, the
// scan, the close.
#pragma once

// 1 when the file is finished with (scanned now, done before, or declined at
// the prompt); 0 when it cannot be opened. The name is recorded in DoneFiles
// before the open, so no name is ever tried twice.
int ProcessSourceFile(const char* name);
