// Calls are noted under a lock: the workers of a parallel run read files
// too.
#include "platform/files_recording.h"

#include <mutex>
#include <utility>

#include "platform/platform.h"

// The host's own services, built from the same sources under these names.
bool HostExists(const char* path);
int HostOpenRead(const char* path);
int HostOpenStream(const char* path);
int HostOpenWrite(const char* path);
bool HostListDirectory(const char* directory, std::vector<DirEntry>& out);
bool HostReadWholeFile(const char* path, const FileId* avoid, char*& buffer, size_t& capacity, size_t& size,
                       std::string& opened, FileId& id);
int HostTakeHandle();

namespace {

// The one lock guards all three fields. It is not recursive, so code that holds it must not call
// another function here that takes it.
struct FileRecord {
  std::mutex lock;
  std::vector<RecordedFileCall> calls;
  bool (*fence)(const char* path) = nullptr;
  // Holds at most one pending call; nullptr means none.
  void (*beforeTakeHandle)() = nullptr;
};

// Built at the first call, which the language makes safe between threads.
FileRecord& Record() {
  static FileRecord record;
  return record;
}

// The fence runs with the lock held, so it must not call the Platform services that note or any
// function declared in files_recording.h: that would lock twice on one thread.
bool Allowed(const char* path) {
  std::lock_guard<std::mutex> hold(Record().lock);
  return Record().fence == nullptr || Record().fence(path);
}

// Called after the host has answered and under a lock of its own, so no file work is done while
// holding it. Parallel calls therefore stand in the order they finished.
void Note(FileCall kind, const char* path, bool succeeded) {
  std::lock_guard<std::mutex> hold(Record().lock);
  Record().calls.push_back(RecordedFileCall{kind, path, succeeded});
}

}  // namespace

std::vector<RecordedFileCall> RecordedFileCalls() {
  std::lock_guard<std::mutex> hold(Record().lock);
  // A copy, so callers can walk it while workers go on noting.
  return Record().calls;
}

std::vector<std::string> RecordedPaths(FileCall kind) {
  std::vector<std::string> paths;
  for (const RecordedFileCall& call : RecordedFileCalls())
    if (call.kind == kind) paths.push_back(call.path);
  return paths;
}

size_t RecordedCount(FileCall kind) {
  size_t count = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (const RecordedFileCall& call : RecordedFileCalls()) count += call.kind == kind;
  return count;
}

void ResetRecordedFiles() {
  std::lock_guard<std::mutex> hold(Record().lock);
  Record().calls.clear();
}

void SetFileFence(bool (*allowed)(const char* path)) {
  std::lock_guard<std::mutex> hold(Record().lock);
  Record().fence = allowed;
}

bool PlatformExists(const char* path) {
  // A refused path never reaches the host, yet it is noted below as a failed call.
  bool exists = Allowed(path) && HostExists(path);
  Note(FileCall::kExists, path, exists);
  return exists;
}

int PlatformOpenRead(const char* path) {
  int handle = Allowed(path) ? HostOpenRead(path) : -1;
  // Handle 0 is a valid one; only negative values count as failure.
  Note(FileCall::kOpenRead, path, handle >= 0);
  return handle;
}

int PlatformOpenStream(const char* path) {
  int handle = Allowed(path) ? HostOpenStream(path) : -1;
  Note(FileCall::kOpenStream, path, handle >= 0);
  return handle;
}

int PlatformOpenWrite(const char* path) {
  int handle = Allowed(path) ? HostOpenWrite(path) : -1;
  Note(FileCall::kOpenWrite, path, handle >= 0);
  return handle;
}

bool PlatformListDirectory(const char* directory, std::vector<DirEntry>& out) {
  bool listed = false;
  if (Allowed(directory)) {
    listed = HostListDirectory(directory, out);
  } else {
    // A refused listing leaves no stale entries, as a failed one of the host leaves none.
    out.clear();
  }
  Note(FileCall::kListDirectory, directory, listed);
  return listed;
}

bool PlatformReadWholeFile(const char* path, const FileId* avoid, char*& buffer, size_t& capacity, size_t& size,
                           std::string& opened, FileId& id) {
  // When the fence refuses, buffer, capacity, size, opened and id keep the caller's values.
  bool read = Allowed(path) && HostReadWholeFile(path, avoid, buffer, capacity, size, opened, id);
  Note(FileCall::kReadWholeFile, path, read);
  return read;
}

void BeforeNextTakeHandle(void (*once)()) {
  std::lock_guard<std::mutex> hold(Record().lock);
  Record().beforeTakeHandle = once;
}

int PlatformTakeHandle() {
  void (*once)() = nullptr;
  {
    std::lock_guard<std::mutex> hold(Record().lock);
    // Taking and emptying the slot in one step under the lock lets just one of several threads get
    // the call.
    std::swap(once, Record().beforeTakeHandle);
  }
  // Run after the lock is released, so the function may itself open files or set the next call.
  if (once != nullptr) once();
  return HostTakeHandle();
}
