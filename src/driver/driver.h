// The program's entry: the start-up order and the run.
#pragma once

// Hands every file of TargetFiles to ProcessSourceFile in its order,
// releasing each node after its file: with threads threads when it is more
// than one and PauseEveryFile is off (the files scanned ahead on other
// threads, scan/parallel.h), else serially. For tests, whenScannedAhead,
// when given, is called once every record that may be made before the
// first file's turn is made, and before that turn. bytes: what the targets
// hold, as reckoned from their sizes (-1 when not known).
void ProcessTargets(unsigned threads, void (*whenScannedAhead)() = nullptr, long long bytes = -1);

// The whole run; returns the exit status (0, 1, or -1 for 255).
int ZemrakMain(int argc, char** argv);
