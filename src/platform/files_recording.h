// The file services of the unit tests and the fuzz targets: every call that
// opens (a source, a stream, the tags file), lists, tests or reads whole a
// path is noted in order and then handed to the host's own
// service, unless a fence the test set refuses the path. The build links this layer in
// place of the host's file services, whose functions it then reaches under
// their Host names.
#pragma once

#include <string>
#include <vector>

enum class FileCall {
  kExists,
  kOpenRead,
  kOpenStream,
  kOpenWrite,
  kListDirectory,
  kReadWholeFile,  // a worker of a parallel run reading a source
};

struct RecordedFileCall {
  FileCall kind;
  std::string path;                // as passed in
  bool succeeded;                  // the file existed, opened or was listed
};

// Every call since the last reset, in order.
std::vector<RecordedFileCall> RecordedFileCalls();

// The paths passed to calls of one kind, in order, whatever they gave.
std::vector<std::string> RecordedPaths(FileCall kind);

// The number of calls of one kind.
size_t RecordedCount(FileCall kind);

// Forgets the calls. The fence stays.
void ResetRecordedFiles();

// Paths for which allowed gives false exist nowhere: they are not opened,
// listed or read ahead (the call is still noted). nullptr, the start, lets
// every path through.
void SetFileFence(bool (*allowed)(const char* path));

// Calls once, on the calling thread, at the next taking of a handle for a
// file scanned ahead (PlatformTakeHandle), where the handles may run short;
// not again after.
void BeforeNextTakeHandle(void (*once)());
