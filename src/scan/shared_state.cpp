/*
 * Carries out a scan's effects at once on the run's own type-word list, tag output, console and
 * keyboard. The table entries ignore their context pointer; those for tags, asm messages and ESC
 * take the file's shown name from CurrentFrame, so a frame must be in place before they are
 * called.
 */
#include "scan/shared_state.h"

#include "common/messages.h"
#include "common/report.h"
#include "common/split_path.h"
#include "config/settings.h"
#include "output/tag_writer.h"
#include "platform/platform.h"
#include "scan/directives.h"
#include "scan/keyboard.h"

namespace {

bool SerialIsTypeWord(void*, const char* text, size_t length, uint32_t hash) {
  return ListContains(TypeNames, text, length, hash) != 0;
}

uint32_t SerialPrepareTypeWord(void*, const char* text, size_t length) {
  return ListPrefetch(TypeNames, text, length);
}

void SerialAddTypeWord(void*, const char* text, size_t length, uint32_t hash) {
  ListAdd(TypeNames, text, length, hash);
}

void RealTag(void*, uint32_t line, const char* name) { WriteTag(CurrentFrame()->shownName.c_str(), line, name); }

void RealAsm(void*, uint32_t line) {
  ReportError(kMsgAsm, CurrentFrame()->shownName.c_str(), static_cast<int>(line));
}

bool RealEscapeStops(void*) { return EscapeStop(CurrentFrame()->shownName.c_str()); }

void RealInclude(void*, const char* includer, const char* name, bool quoted) {
  FollowInclude(includer, name, quoted);
}

}  // namespace

// Filled by position, so the order must match the members of ScanEffects.
const ScanEffects SerialEffects = {SerialIsTypeWord, SerialPrepareTypeWord, SerialAddTypeWord, RealTag,
                                   RealAsm,          RealEscapeStops,       RealInclude};

const ScanEffects* RunEffects = &SerialEffects;

bool EscapeStop(const char* name) {
  if (EscapeHeld() == 0) return false;
  ConsolePrint(kMsgInterrupted, name);
  // Flushed before the wait, so the message is not held back while the key stays down.
  ConsoleFlush();
  WaitEscapeRelease();
  while (PollKey() != 0) {
  }
  DrainKeyboard();
  return true;
}

bool IncludePath(const char* includer, const char* name, bool quoted, int attempt, std::string& path) {
  if (attempt == 0) {
    if (!quoted) return false;
    PathParts parts;
    SplitPath(includer, parts);
    path = parts.drive;
    path += parts.directory;
  } else {
    // The name is appended without a separator, so IncludeDir must bring its own; null leaves the
    // bare name.
    path = Settings.IncludeDir != nullptr ? Settings.IncludeDir : "";
  }
  path += name;
  // With a limit of 260, 259 characters pass and 260 fail; path stays filled either way.
  return path.size() < HostPathLimits().path;
}
