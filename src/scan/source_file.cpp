#include "scan/source_file.h"

#include <cstring>

#include "common/messages.h"
#include "common/report.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/recognizer.h"
#include "scan/shared_state.h"
#include "targets/name_list.h"

int (*CommitScannedAheadHook)(const char* name) = nullptr;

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
