#include "scan/source_file.h"

#include <cstring>

#include "common/messages.h"
#include "common/report.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/recognizer.h"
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
