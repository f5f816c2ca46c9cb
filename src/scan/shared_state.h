// What a scan shares with the rest of the run, behind one small interface:
// the type-word test and the names that become type words, the tag lines,
// the asm message, the ESC key, and (in scan/directives) the following of
// includes. Everything else a scan does is its own.
//
// A scan runs for real (the serial run, and the committing thread of a
// parallel run), or ahead of its turn on a worker thread of a parallel run
// (scan/parallel.h), where each of these is recorded, to be replayed in the
// run's order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "scan/input.h"
#include "scan/keyboard.h"
#include "targets/name_list.h"
#include "targets/shared_names.h"

// The recording of a scan ahead of its turn; none while the scan runs for
// real. Set by a worker of a parallel run for the scan it records, and by
// the committing thread while it scans a file again up to the answer that
// did not hold. Each thread has its own.
inline Speculation*& CurrentSpeculation() { return ThisScanThread().speculation; }

// The type words of a parallel run, which its workers read while the
// committing thread adds to them; none in a serial run, which keeps them in
// TypeNames.
extern SharedNames* SharedTypeWords;

// What a recorded scan does in place of each operation below; installed by
// the parallel run (scan/parallel.cpp) before any scan is recorded.
struct SpeculationHooks {
  bool (*typeWord)(Speculation* s, const char* text, size_t length, uint32_t hash);
  void (*addTypeWord)(Speculation* s, const char* text, size_t length, uint32_t hash);
  void (*tag)(Speculation* s, uint32_t line, const char* name);
  void (*asmLine)(Speculation* s, uint32_t line);
  void (*statementStart)(Speculation* s);
  void (*include)(Speculation* s, const char* name, bool quoted);
};
extern SpeculationHooks ScanAheadHooks;

// True when text is a type word at this point of the run.
inline bool IsTypeWord(const char* text, size_t length) {
  uint32_t hash = NameHash(text, length);
  Speculation* s = CurrentSpeculation();
  if (s != nullptr) return ScanAheadHooks.typeWord(s, text, length, hash);
  if (SharedTypeWords != nullptr) return SharedNamesContains(*SharedTypeWords, text, length, hash);
  return ListContains(TypeNames, text, length, hash) != 0;
}

// The hash AddTypeWord takes, with the memory it will touch asked for
// early, so that work done in between hides the wait.
uint32_t PrepareTypeWord(const char* text, size_t length);

// Makes text a type word for the rest of the run.
void AddTypeWord(const char* text, size_t length, uint32_t hash);

// The tag line of name, found on line of the file of CurrentFrame (named as
// it was opened).
void TagName(uint32_t line, const char* name);

// The asm message for the file of CurrentFrame at its current line.
void ReportAsm();

// The ESC stop of the file named name, once the key was found held: the
// message, the wait for the key's release, the keyboard emptied.
void EscapeStopped(const char* name);

// The ESC stop of the file named name, when the key is held. True when it
// was held.
inline bool EscapeStop(const char* name) {
  if (EscapeHeld() == 0) return false;
  EscapeStopped(name);
  return true;
}

// At statement start: true when ESC stops the scan of the file of
// CurrentFrame (the message written, the key released and the keyboard
// emptied). Asked at every statement, so the test stays here.
inline bool EscapeStopsScan() {
  Speculation* s = CurrentSpeculation();
  if (s != nullptr) {
    ScanAheadHooks.statementStart(s);
    return false;
  }
  return EscapeStop(CurrentFrame()->shownName.c_str());
}
