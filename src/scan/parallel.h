// The parallel run: the target files are scanned ahead of their turn on
// worker threads, each scan recorded (its tag lines, console messages,
// includes, the names it makes type words, and every type-word answer that
// a file committed before it could still change), and the thread that
// drives the run replays the records in the run's order. An answer that
// does not hold at its turn sends the file to be scanned again there, with
// the real state from that point on, so the tags file, the console and the
// exit status are the serial run's, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "targets/name_list.h"

// Starts threads - 1 workers over the files of targets (in the order the
// driver will hand them to ProcessSourceFile), which hold about bytes
// (-1 when not known), and moves the type words into SharedTypeWords.
// False when no worker could be started: the run stays serial.
bool StartScanningAhead(unsigned threads, const NameList& targets, long long bytes = -1);

// Called by the driver when it is done with the target at the head of the
// list, so the workers may go further ahead.
void TargetDone();

// For tests: waits until the workers have scanned ahead every target they
// may before the driver's first, and the headers those include, so that
// each is replayed from its record.
void WaitForScansAhead();

// Stops and joins the workers and releases every record left.
void StopScanningAhead();
