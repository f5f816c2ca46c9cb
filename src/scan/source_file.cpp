#include "scan/source_file.h"

#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "common/messages.h"
#include "common/report.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/recognizer.h"
#include "scan/shared_state.h"
#include "targets/name_list.h"

int (*CommitScannedAheadHook)(const char* name) = nullptr;

namespace {

struct FileIdHash {
  size_t operator()(const FileId& id) const {
    uint64_t h = id.file * 0x9E3779B97F4A7C15ull ^ id.device;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

struct FileIdEqual {
  bool operator()(const FileId& a, const FileId& b) const { return a.device == b.device && a.file == b.file; }
};

// The files opened to be scanned in this run, by identity: written by the
// thread that drives the run (ProcessSourceFile, and the commits of a
// parallel run on that thread).
std::unordered_set<FileId, FileIdHash, FileIdEqual>& OpenedFiles() {
  static auto* files = new std::unordered_set<FileId, FileIdHash, FileIdEqual>;
  return *files;
}

}  // namespace

bool FirstOpeningOf(const FileId& id) { return OpenedFiles().insert(id).second; }

void ForgetOpenedFiles() { OpenedFiles().clear(); }

static const int kKeyEscape = 0x1B;
static const int kKeyReturn = 0x0D;

// Asks whether to scan the file. True for Return; false for ESC, or when no
// key can ever come (the end of standard input), which must not wait for ever.
static bool ConfirmFile(const char* name) {
  ConsolePrint(kMsgPausePrompt, name);
  ConsoleFlush();
  for (;;) {
    int key = KeyboardReadKey();
    if (key == kKeyEscape || key < 0) {
      ConsolePrint(kMsgPauseDeclined);
      ConsoleFlush();
      return false;
    }
    if (key == kKeyReturn) {
      ConsolePrint(kMsgPauseAccepted, name);
      return true;
    }
  }
}

// Opens, announces and scans a file whose name was just added to DoneFiles.
static int OpenAndScan(const char* name) {
  if (CommitScannedAheadHook != nullptr) {
    int committed = CommitScannedAheadHook(name);
    if (committed >= 0) return committed;
  }

  SourceFrame frame{};
  if (!InputOpen(frame, name)) return 0;
  FileId id;
  if (PlatformOpenedFileId(frame.stream, id) && !FirstOpeningOf(id)) {
    InputClose(frame);
    return 1;
  }
  frame.name = name;
  const char* shown = frame.shownName.c_str();
  if (Settings.PauseEveryFile != 1) {
    AnnounceFile(shown);
  } else if (ConfirmFile(shown)) {
    ConsoleFlush();
  } else {
    InputClose(frame);
    return 1;
  }
  ScanFrame(frame, RunEffects, nullptr);
  InputClose(frame);
  return 1;
}

// Each followed include scans its file in a call nested in the scan of the
// includer, so a chain of includes is a chain of calls as deep. Where the
// stack in use has too little room left for one more file, the file is
// opened and scanned on a new stack while this thread waits; where no new
// stack can be had (memory is short), the include is not followed, as for a
// file that cannot be opened. So the depth is bounded by memory alone.

// Room kept below the last file begun on a stack: the scan of one file, the
// open, the console and the library calls beneath them.
constexpr size_t kStackKept = size_t{64} << 10;
// Each further stack: about a thousand files of a chain.
constexpr size_t kNestedStackBytes = size_t{1} << 20;
// Of the stack a thread starts on (the main thread's grows as it is used,
// and may fail to grow when memory is short) at most this much is used by
// nesting; a new stack is had whole or not at all.
constexpr size_t kFirstStackNesting = size_t{256} << 10;

// The lowest frame address at which a file is still begun on this thread's
// stack (stacks grow down on every host we build for); 0 until the first
// file on the thread.
static thread_local uintptr_t nestingFloor = 0;

static void SetNestingFloor(uintptr_t here, size_t most) {
  size_t left = PlatformStackLeft();
  size_t usable = left > kStackKept ? left - kStackKept : 0;
  if (usable > most) usable = most;
  nestingFloor = here - usable;
}

struct NestedFile {
  const char* name;
  int result;
};

static void ScanNestedFile(void* file) {
  NestedFile* f = static_cast<NestedFile*>(file);
  SetNestingFloor(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)), SIZE_MAX);
  f->result = OpenAndScan(f->name);
}

int ProcessSourceFile(const char* name) {
  size_t length = std::strlen(name);
  if (ListContains(DoneFiles, name, length)) return 1;
  // Recorded before the open: a file that cannot be opened is never tried
  // again under this name.
  ListAdd(DoneFiles, name, length);

  uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  if (nestingFloor == 0) SetNestingFloor(here, kFirstStackNesting);
  if (here < nestingFloor) {
    NestedFile file{name, 0};
    return PlatformRunOnNewStack(ScanNestedFile, &file, kNestedStackBytes) ? file.result : 0;
  }
  return OpenAndScan(name);
}

void AnnounceFile(const char* shown) {
  ConsolePrint(kMsgFileLine, shown);
  ConsoleFlush();
}

void ScanFrame(SourceFrame& frame, const ScanEffects* effects, void* context) {
  ScanThreadState& t = ThisScanThread();
  const ScanEffects* outerEffects = t.effects;
  void* outerContext = t.context;
  frame.outer = t.frame;
  t.frame = &frame;
  t.effects = effects;
  t.context = context;
  ScanSource();
  ScanThreadState& after = ThisScanThread();
  after.frame = frame.outer;
  after.effects = outerEffects;
  after.context = outerContext;
}
