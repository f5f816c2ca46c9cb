// The tag writer: one line of the tags file per name, built from the
// template OutputFormat.
#pragma once

#include <cstdint>

// Writes the tag line for name, found on lineNumber of fileName, unless the
// name is UnputDataLength bytes long or shorter or SkipNames holds it. The
// tags file is opened (emptied) on the first line due; when it cannot be
// opened the line is dropped silently and the next call tries again.
void WriteTag(const char* fileName, uint32_t lineNumber, const char* name);

// True once the tags file has been opened in this run.
bool TagFileOpened();

// Flushes and closes the tags file if it was opened. False when any line
// could not be written (reported once, as "<name> Not Written!").
bool CloseTagFile();

// True when a write to the tags file has failed in this run.
bool TagWriteFailed();

// Forgets the tags file of an earlier run in this process, for tests.
void ResetTagWriter();
