// What a scan does to the rest of the run, as one table of effects: the
// type-word test and the names that become type words, the tag lines, the
// asm message, the ESC key at statement start and the following of
// includes. Everything else a scan does is its own.
//
// Whoever sets up a frame chooses the table its scan sees (ScanFrame in
// scan/source_file.h): the run's own (RunEffects), or, in a parallel run,
// one that records the scan ahead of its turn or replays one
// (scan/parallel.cpp). The scanner calls the inline functions below and
// never asks which table it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "scan/input.h"
#include "targets/name_list.h"

struct ScanEffects {
  bool (*isTypeWord)(void* context, const char* text, size_t length, uint32_t hash);
  // The hash addTypeWord takes, with the memory it will touch asked for.
  uint32_t (*prepareTypeWord)(void* context, const char* text, size_t length);
  void (*addTypeWord)(void* context, const char* text, size_t length, uint32_t hash);
  void (*tag)(void* context, uint32_t line, const char* name);
  void (*reportAsm)(void* context, uint32_t line);
  // At statement start: true when ESC stops the scan of the current file.
  bool (*escapeStops)(void* context);
  // An include of name (quoted or in angle brackets) from the file named
  // includer.
  void (*include)(void* context, const char* includer, const char* name, bool quoted);
};

// The serial run's effects: TypeNames, the tags file, the console and the
// keyboard, each include followed at once.
extern const ScanEffects SerialEffects;

// The effects of a scan for real in this run: SerialEffects, or those of the
// parallel run's committing thread (set by StartScanningAhead and put back
// by StopScanningAhead).
extern const ScanEffects* RunEffects;

// True when text is a type word at this point of the run.
inline bool IsTypeWord(const char* text, size_t length) {
  ScanThreadState& t = ThisScanThread();
  return t.effects->isTypeWord(t.context, text, length, NameHash(text, length));
}

// The hash AddTypeWord takes, with the memory it will touch asked for
// early, so that work done in between hides the wait.
inline uint32_t PrepareTypeWord(const char* text, size_t length) {
  ScanThreadState& t = ThisScanThread();
  return t.effects->prepareTypeWord(t.context, text, length);
}

// Makes text a type word for the rest of the run.
inline void AddTypeWord(const char* text, size_t length, uint32_t hash) {
  ScanThreadState& t = ThisScanThread();
  t.effects->addTypeWord(t.context, text, length, hash);
}

// The tag line of name, found on line of the file of CurrentFrame (named as
// it was opened).
inline void TagName(uint32_t line, const char* name) {
  ScanThreadState& t = ThisScanThread();
  t.effects->tag(t.context, line, name);
}

// The asm message for the file of CurrentFrame at its current line.
inline void ReportAsm() {
  ScanThreadState& t = ThisScanThread();
  t.effects->reportAsm(t.context, t.frame->line);
}

// At statement start: true when ESC stops the scan of the file of
// CurrentFrame (the message written, the key released and the keyboard
// emptied).
inline bool EscapeStopsScan() {
  ScanThreadState& t = ThisScanThread();
  return t.effects->escapeStops(t.context);
}

// An include named in the file of CurrentFrame.
inline void IncludeNamed(const char* name, bool quoted) {
  ScanThreadState& t = ThisScanThread();
  t.effects->include(t.context, t.frame->name, name, quoted);
}

// The ESC stop of the file shown as name, when the key is held: the
// message, the wait for the key's release, the keyboard emptied. True when
// it was held.
bool EscapeStop(const char* name);

// The paths an include of name from includer tries, in order: attempt 0 a
// quoted name beside its includer (as the includer was named), attempt 1 in
// IncludeDir; a name in angle brackets only attempt 1. False when the
// attempt is not made, or the path is too long for the host (a cut path
// could name another file: it counts as not opened).
bool IncludePath(const char* includer, const char* name, bool quoted, int attempt, std::string& path);
