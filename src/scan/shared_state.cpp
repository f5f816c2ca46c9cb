#include "scan/shared_state.h"

#include "common/messages.h"
#include "common/memory.h"
#include "common/report.h"
#include "output/tag_writer.h"
#include "platform/platform.h"
#include "scan/input.h"
#include "scan/keyboard.h"

SpeculationHooks ScanAheadHooks = {};

// Made by StartScanningAhead from TypeNames; from then on the committing
// thread adds to it and the workers read it.
SharedNames* SharedTypeWords = nullptr;

uint32_t PrepareTypeWord(const char* text, size_t length) {
  if (CurrentSpeculation() != nullptr) return NameHash(text, length);
  if (SharedTypeWords != nullptr) {
    uint32_t hash = NameHash(text, length);
    SharedNamesPrefetch(*SharedTypeWords, hash);
    return hash;
  }
  return ListPrefetch(TypeNames, text, length);
}

void AddTypeWord(const char* text, size_t length, uint32_t hash) {
  Speculation* s = CurrentSpeculation();
  if (s != nullptr) {
    ScanAheadHooks.addTypeWord(s, text, length, hash);
  } else if (SharedTypeWords != nullptr) {
    if (!SharedNamesAdd(*SharedTypeWords, text, length, hash)) DieOfMemory();
  } else {
    ListAdd(TypeNames, text, length, hash);
  }
}

void TagName(uint32_t line, const char* name) {
  Speculation* s = CurrentSpeculation();
  if (s != nullptr) {
    ScanAheadHooks.tag(s, line, name);
  } else {
    WriteTag(CurrentFrame()->shownName.c_str(), line, name);
  }
}

void ReportAsm() {
  Speculation* s = CurrentSpeculation();
  if (s != nullptr) {
    ScanAheadHooks.asmLine(s, CurrentFrame()->line);
  } else {
    ReportError(kMsgAsm, CurrentFrame()->shownName.c_str(), static_cast<int>(CurrentFrame()->line));
  }
}

void EscapeStopped(const char* name) {
  ConsolePrint(kMsgInterrupted, name);
  ConsoleFlush();
  WaitEscapeRelease();
  while (PollKey() != 0) {
  }
  DrainKeyboard();
}
