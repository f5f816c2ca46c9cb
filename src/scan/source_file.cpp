#include "scan/source_file.h"

#include <cstring>
#include <unordered_set>

#include "common/messages.h"
#include "common/report.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/recognizer.h"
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

int ProcessSourceFile(const char* name) {
  size_t length = std::strlen(name);
  if (ListContains(DoneFiles, name, length)) return 1;
  // Recorded before the open: a file that cannot be opened is never tried
  // again under this name.
  ListAdd(DoneFiles, name, length);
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
  frame.outer = CurrentFrame();
  frame.name = name;
  frame.line = 1;
  CurrentFrame() = &frame;

  bool scan = true;
  const char* shown = frame.shownName.c_str();
  if (Settings.PauseEveryFile == 1) {
    scan = ConfirmFile(shown);
  } else {
    ConsolePrint(kMsgFileLine, shown);
  }
  if (scan) {
    ConsoleFlush();
    ScanSource();
  }
  InputClose(frame);
  CurrentFrame() = frame.outer;
  return 1;
}
